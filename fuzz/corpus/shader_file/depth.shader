#shader vertex
#version 330 core
// Shadow casters into the light's depth cube map. Static meshes and skinned characters share this
// program: locations 3 and 4 hold tangents for the former and bone data for the latter, so only
// an explicit "skinned" = 1 (set for the characters) turns skinning on.
layout (location = 0) in vec3 aPos;
layout (location = 3) in ivec4 aBoneIds;
layout (location = 4) in vec4 aWeights;

const int MAX_BONES = 100;
uniform mat4 model;
uniform mat4 bones[MAX_BONES];
uniform int skinned;

mat4 skinMatrix()
{
    float total = aWeights.x + aWeights.y + aWeights.z + aWeights.w;
    if (skinned != 1 || total <= 0.0001)
        return mat4(1.0);
    ivec4 ids = clamp(aBoneIds, 0, MAX_BONES - 1);
    mat4 skin = bones[ids.x] * aWeights.x + bones[ids.y] * aWeights.y
              + bones[ids.z] * aWeights.z + bones[ids.w] * aWeights.w;
    // Influences past the fourth were dropped: spread what is left over the full weight.
    return skin * (1.0 / total);
}

void main()
{
    gl_Position = model * skinMatrix() * vec4(aPos, 1.0);
}

#shader fragment
#version 330 core
// Depth only: the rasteriser writes ordinary perspective depth, so early depth testing stays on.
void main()
{
}

#shader geometry
#version 330 core
// Sends each triangle to the cube faces it can touch. The faces' matrices have a near plane of 0,
// which leaves no depth range; the z row is rebuilt here with SHADOW_NEAR (the shadowed lit
// programs undo the same mapping).
layout (triangles) in;
layout (triangle_strip, max_vertices = 18) out;

uniform mat4 shadowMatrices[6];
uniform float far_plane;

const float SHADOW_NEAR = 0.5;

void main()
{
    float depthScale = (far_plane + SHADOW_NEAR) / (far_plane - SHADOW_NEAR);
    float depthOffset = 2.0 * far_plane * SHADOW_NEAR / (far_plane - SHADOW_NEAR);
    for (int face = 0; face < 6; ++face) {
        vec4 c0 = shadowMatrices[face] * gl_in[0].gl_Position;
        vec4 c1 = shadowMatrices[face] * gl_in[1].gl_Position;
        vec4 c2 = shadowMatrices[face] * gl_in[2].gl_Position;
        // Wholly beyond one side of this face's view: skip it instead of clipping it away.
        if ((c0.x > c0.w && c1.x > c1.w && c2.x > c2.w) ||
            (c0.x < -c0.w && c1.x < -c1.w && c2.x < -c2.w) ||
            (c0.y > c0.w && c1.y > c1.w && c2.y > c2.w) ||
            (c0.y < -c0.w && c1.y < -c1.w && c2.y < -c2.w) ||
            (c0.w < SHADOW_NEAR && c1.w < SHADOW_NEAR && c2.w < SHADOW_NEAR))
            continue;
        c0.z = depthScale * c0.w - depthOffset;
        c1.z = depthScale * c1.w - depthOffset;
        c2.z = depthScale * c2.w - depthOffset;
        gl_Layer = face;
        gl_Position = c0;
        EmitVertex();
        gl_Layer = face;
        gl_Position = c1;
        EmitVertex();
        gl_Layer = face;
        gl_Position = c2;
        EmitVertex();
        EndPrimitive();
    }
}
