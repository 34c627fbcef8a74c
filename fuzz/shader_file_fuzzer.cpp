// The sectioned shader-file format: any text splits into stage sources without a fault, and the
// texts it gives back hold nothing but lines of the input.
#include "render/shader/ShaderFile.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::ostringstream out;
    const ShaderSources sources = parseShaderSources(in, out);
    // Each line of input lands in at most one section, with one line feed added.
    const size_t collected =
        sources.vertex.size() + sources.fragment.size() + sources.geometry.size();
    if (collected > text.size() + 1) {
        std::abort();
    }
    if (sources.hasGeometry && sources.geometry.empty() &&
        text.find("geometry") == std::string::npos) {
        std::abort();
    }
    return 0;
}
