/*
 * Builds a GL program from one shader file holding a vertex, a fragment and an optional geometry
 * stage, and sets its uniforms by name. build splits the file, compiles each stage, links, deletes
 * the stage objects and leaves the new program current. Each setter looks up the uniform location
 * on every call and writes to whichever program is in use, so use() must come first.
 */
#include "render/shader/Shader.h"

#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <iostream>
#include <vector>

namespace {
const char* kindWord(GLenum kind) {
    switch (kind) {
    case GL_VERTEX_SHADER:
        return "vertex";
    case GL_FRAGMENT_SHADER:
        return "fragment";
    default:
        // Any other kind is reported as geometry, the only third stage build compiles.
        return "geometry";
    }
}

// Returns the compiled stage, or 0 after printing the driver's log. A 0 stage makes the link fail,
// which is how a broken file shows: the game keeps running with a program that draws nothing.
GLuint compileStage(GLenum kind, const std::string& text, std::ostream& out) {
    const GLuint stage = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    GLint ok = GL_FALSE;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return stage;
    }
    GLint length = 0;
    glGetShaderiv(stage, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so log.data() is a valid empty string when the driver reports no log.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(stage, static_cast<GLsizei>(log.size()), nullptr, log.data());
    out << "Failed to compile" << kindWord(kind) << " shader!" << std::endl;
    out << log.data() << std::endl;
    // The failed stage object is freed here, since the caller only ever sees 0.
    glDeleteShader(stage);
    return 0;
}
} // namespace

Shader::Shader(const std::string& path) { build(path, std::cout); }

Shader::Shader(const std::string& path, std::ostream& out) { build(path, out); }

void Shader::build(const std::string& path, std::ostream& out) {
    ShaderSources sources = readShaderFile(path, out);
    vertexSource = std::move(sources.vertex);
    fragmentSource = std::move(sources.fragment);
    geometrySource = std::move(sources.geometry);
    hasGeometry = sources.hasGeometry;

    const GLuint program = glCreateProgram();
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, out);
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, out);
    // Without a geometry section this stays 0 and is neither attached nor deleted.
    const GLuint geometry = hasGeometry ? compileStage(GL_GEOMETRY_SHADER, geometrySource, out) : 0;
    // A failed stage is 0, which GL refuses to attach (GL_INVALID_VALUE) and the link then fails.
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (hasGeometry) {
        glAttachShader(program, geometry);
    }
    glLinkProgram(program);
    glValidateProgram(program);
    // Deleting after the link is allowed: attached stages live on with the program, and deleting a
    // 0 stage is ignored by GL.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (hasGeometry) {
        glDeleteShader(geometry);
    }
    programId = program;
    // Leaves the new program current, so setters called right after construction reach it.
    glUseProgram(programId);
}

void Shader::use() const { glUseProgram(programId); }

void Shader::setInt(const std::string& name, int32_t value) const {
    // The location is looked up on every call; a name the program lacks gives -1, which GL
    // ignores.
    glUniform1i(glGetUniformLocation(programId, name.c_str()), value);
}

void Shader::setFloat(const std::string& name, float value) const {
    glUniform1f(glGetUniformLocation(programId, name.c_str()), value);
}

void Shader::setVec3(const std::string& name, const glm::vec3& value) const {
    glUniform3fv(glGetUniformLocation(programId, name.c_str()), 1, glm::value_ptr(value));
}

void Shader::setVec3(const std::string& name, float x, float y, float z) const {
    glUniform3f(glGetUniformLocation(programId, name.c_str()), x, y, z);
}

void Shader::setMat4(const std::string& name, const glm::mat4& value) const {
    // GL_FALSE because glm stores matrices column-major, as GL expects, so no transpose is needed.
    glUniformMatrix4fv(glGetUniformLocation(programId, name.c_str()), 1, GL_FALSE,
                       glm::value_ptr(value));
}

void Shader::destroy() {
    // Zeroing the id makes a second call do nothing.
    if (programId != 0) {
        glDeleteProgram(programId);
        programId = 0;
    }
}
