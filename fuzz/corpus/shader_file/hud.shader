#shader vertex
#version 330 core
// A flat 2D image over the screen; the quad's corners are in normalised device coordinates.
layout (location = 0) in vec2 aPos;

out vec2 TexCoords;

void main()
{
    TexCoords = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}

#shader fragment
#version 330 core
out vec4 FragColor;

in vec2 TexCoords;

uniform sampler2D guiTexture;

void main()
{
    FragColor = texture(guiTexture, TexCoords);
}
