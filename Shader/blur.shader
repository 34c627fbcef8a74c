#shader vertex
#version 330 core
// Separable Gaussian blur, one direction per pass. The nine-tap kernel is read in five bilinear
// fetches (pairs of taps merged at weighted positions); their coordinates are computed here so
// the fragment stage does no dependent reads.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;

uniform sampler2D image;
uniform int horizontal;

out vec2 centre;
out vec4 near; // centre -/+ 1.3846 texels
out vec4 far;  // centre -/+ 3.2308 texels

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 step = horizontal == 1 ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    centre = aTexCoords;
    near = vec4(aTexCoords - step * 1.3846153846, aTexCoords + step * 1.3846153846);
    far = vec4(aTexCoords - step * 3.2307692308, aTexCoords + step * 3.2307692308);
    gl_Position = vec4(aPos, 1.0);
}

#shader fragment
#version 330 core
out vec4 FragColor;

in vec2 centre;
in vec4 near;
in vec4 far;

uniform sampler2D image;

void main()
{
    vec3 sum = texture(image, centre).rgb * 0.2270270270;
    sum += (texture(image, near.xy).rgb + texture(image, near.zw).rgb) * 0.3162162162;
    sum += (texture(image, far.xy).rgb + texture(image, far.zw).rgb) * 0.0702702703;
    FragColor = vec4(sum, 1.0);
}
