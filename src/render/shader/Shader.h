#pragma once
// One linked GL program built from a .shader file. A plain value: copies share the program, and
// only destroy() deletes it.
#include "render/shader/ShaderFile.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <iosfwd>
#include <string>

class Shader {
public:
    Shader() = default;
    // Reads, compiles and links the file and leaves the new program current.
    explicit Shader(const std::string& path);
    Shader(const std::string& path, std::ostream& out);

    void use() const;
    void setInt(const std::string& name, int32_t value) const;
    void setFloat(const std::string& name, float value) const;
    void setVec3(const std::string& name, const glm::vec3& value) const;
    void setVec3(const std::string& name, float x, float y, float z) const;
    void setMat4(const std::string& name, const glm::mat4& value) const;
    void destroy();

    std::string vertexSource;
    std::string fragmentSource;
    std::string geometrySource;
    uint32_t programId = 0;
    bool hasGeometry = false;

private:
    void build(const std::string& path, std::ostream& out);
};
