#pragma once
// The sectioned .shader text format: "#shader vertex", "#shader fragment" and "#shader geometry"
// headers split one file into the sources of a program's stages.
#include <iosfwd>
#include <string>

struct ShaderSources {
    std::string vertex;
    std::string fragment;
    std::string geometry;
    // Only a geometry header that is the LAST recognised header builds a geometry stage.
    bool hasGeometry = false;
};

// Splits the text into sections, printing one "... Shader detected" line per recognised header.
ShaderSources parseShaderSources(std::istream& in, std::ostream& out);
// Reads a file; a missing file gives empty sources and prints nothing. A path that is not a
// regular file, or a file above kShaderFileLimit, gives empty sources after one "ERROR::SHADER:: "
// line saying why.
ShaderSources readShaderFile(const std::string& path, std::ostream& out);
