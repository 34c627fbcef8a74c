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

void main()
{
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
