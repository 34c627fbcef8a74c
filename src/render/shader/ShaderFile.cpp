#include "render/shader/ShaderFile.h"

#include "model/DataFile.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace {
enum class Section { None, Vertex, Fragment, Geometry };
} // namespace

ShaderSources parseShaderSources(std::istream& in, std::ostream& out) {
    ShaderSources sources;
    Section current = Section::None;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back(); // text-mode reading: a CRLF line ends before the carriage return
        }
        if (line.find("#shader") != std::string::npos) {
            // The first of the three kind words found anywhere on the header decides.
            if (line.find("vertex") != std::string::npos) {
                current = Section::Vertex;
                sources.hasGeometry = false;
                out << "VERTEX Shader detected" << std::endl;
            } else if (line.find("fragment") != std::string::npos) {
                current = Section::Fragment;
                sources.hasGeometry = false;
                out << "FRAGMENT Shader detected" << std::endl;
            } else if (line.find("geometry") != std::string::npos) {
                current = Section::Geometry;
                sources.hasGeometry = true;
                out << "GEOMETRY Shader detected" << std::endl;
            }
            continue;
        }
        switch (current) {
        case Section::Vertex:
            sources.vertex += line + '\n';
            break;
        case Section::Fragment:
            sources.fragment += line + '\n';
            break;
        case Section::Geometry:
            sources.geometry += line + '\n';
            break;
        case Section::None:
            break; // lines before the first header belong to no stage
        }
    }
    return sources;
}

ShaderSources readShaderFile(const std::string& path, std::ostream& out) {
    std::string text;
    const DataFileCheck file = readDataFile(path, kShaderFileLimit, text);
    if (file.state == DataFileState::Refused) {
        out << "ERROR::SHADER:: " << file.problem << std::endl;
    }
    // A missing file, like a refused one, gives no lines: its stages then fail to compile.
    std::istringstream in(text);
    return parseShaderSources(in, out);
}
