#shader vertex
#version 330 core
// Unlit textured models: the overlays, the hazard markers and the food.
layout (location = 0) in vec3 aPos;
layout (location = 2) in vec2 aTexCoords;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoords;
    gl_Position = projection * view * model * vec4(aPos, 1.0);
}

#shader fragment
#version 330 core
layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

in vec2 TexCoords;

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform vec3 lightColor;
uniform vec3 brightness;
// A colour of its own instead of the texture's, by this share: the life bar's red trail. Unset,
// both are 0 and the texture shows as it is.
uniform vec3 solidColor;
uniform float solidMix;
// How far the model is faded out (0 not at all ... 1 gone): a hidden hazard hinted at near the
// cub. Whole pixels are dropped in a 4 x 4 ordered pattern, as the faded cub's are, so it needs
// no blending and no sorting against the level.
uniform float fade;

bool ditheredAway(vec2 pixel)
{
    const float order[16] = float[](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                    3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 cell = ivec2(mod(pixel, 4.0));
    return fade > (order[cell.y * 4 + cell.x] + 0.5) / 16.0;
}

void main()
{
    if (fade > 0.0 && ditheredAway(gl_FragCoord.xy))
        discard;
    vec4 albedo = texture(diffuse, TexCoords);
    vec3 color = mix(albedo.rgb, solidColor, clamp(solidMix, 0.0, 1.0)) * lightColor;
    FragColor = vec4(color, 1.0);
    // Markers and food stand out in the dark mine: their specular map glows faintly with the
    // scene brightness (a mesh without one leaves the unit black), and full-intensity colour
    // glows fully.
    vec3 mask = texture(specular, TexCoords).rgb;
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    BrightColor = vec4(color * (brightness * mask + smoothstep(0.9, 1.0, luminance)), 1.0);
}
