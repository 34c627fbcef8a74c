/*
 * Gives every fuzz target one scratch folder and one hidden GL context, each made on first use by
 * a function-local static. writeInput puts each input in that folder, and the Scratch destructor
 * removes the folder and its contents at process exit. requireGlContext aborts the run when no
 * context can be opened.
 */
#include "FuzzSupport.h"

#include "HiddenGlContext.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
struct Scratch {
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "oskra-fuzz-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp replaces the trailing XXXXXX in the buffer and creates the folder; when it
        // fails, the path is left empty and the run aborts below.
        path = mkdtemp(buffer.data()) != nullptr ? buffer.data() : "";
        if (path.empty()) {
            std::perror("oskra fuzz scratch folder");
            std::abort();
        }
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
} // namespace

const std::string& scratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

std::string writeInput(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = scratchFolder() + "/" + name;
    // trunc matters because the same name is reused on every run: a shorter input leaves no tail
    // of the previous one behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void requireGlContext() {
    static const bool ready = openHiddenGlContext(64, 64, "oskra-fuzz") != nullptr;
    if (!ready) {
        std::fputs("no OpenGL 3.3 context: run the fuzz target under xvfb-run\n", stderr);
        std::abort();
    }
}
