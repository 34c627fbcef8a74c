#shader vertex
#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoords;
    gl_Position = vec4(aPos, 1.0);
}

#shader fragment
#version 330 core
// Scene plus blurred glow, exposure tone-mapped. Both inputs are stored clamped to 0..1, so the
// curve is scaled to bring their largest sum (2.0) to white.
out vec4 FragColor;

in vec2 TexCoords;

uniform sampler2D scene;
uniform sampler2D bloomBlur;
uniform float exposure;
// A hit: the screen's edges flash red for a moment (0 none ... 1 at the blow).
uniform float hurtFlash;

const vec3 HURT_RED = vec3(0.75, 0.03, 0.0);

void main()
{
    vec3 hdr = texture(scene, TexCoords).rgb + texture(bloomBlur, TexCoords).rgb;
    vec3 mapped = (vec3(1.0) - exp(-hdr * exposure)) / (1.0 - exp(-2.0 * exposure));
    // Strongest in the corners, leaving the middle of the view (and the cub) clear.
    float edge = smoothstep(0.22, 0.72, length(TexCoords - vec2(0.5)));
    mapped = mix(mapped, HURT_RED, clamp(hurtFlash, 0.0, 1.0) * edge * 0.85);
    FragColor = vec4(mapped, 1.0);
}
