#pragma once
// Small GL programs for the model tests, built through the game's Shader from a scratch file.
#include "render/shader/Shader.h"
#include "support/TestUtil.h"

#include <sstream>
#include <string>

// Builds a two-stage program from GLSL bodies (the version line is added) and leaves it current.
inline Shader buildProgram(const ScratchDir& dir, const std::string& name,
                           const std::string& vertex, const std::string& fragment) {
    const std::string path =
        dir.write(name + ".shader", "#shader vertex\n#version 330 core\n" + vertex +
                                        "\n#shader fragment\n#version 330 "
                                        "core\n" +
                                        fragment + "\n");
    std::ostringstream quiet;
    return Shader(path, quiet);
}

// A skinning vertex stage in the layout of the skinned meshes, with the 100-matrix bone array.
inline const char* skinningVertexStage() {
    return R"(layout(location = 0) in vec3 aPos;
layout(location = 3) in ivec4 boneIds;
layout(location = 4) in vec4 weights;
uniform mat4 model;
uniform mat4 bones[100];
void main() {
    mat4 skin = bones[boneIds[0]] * weights[0] + bones[boneIds[1]] * weights[1]
              + bones[boneIds[2]] * weights[2] + bones[boneIds[3]] * weights[3];
    gl_Position = model * skin * vec4(aPos, 1.0);
})";
}
