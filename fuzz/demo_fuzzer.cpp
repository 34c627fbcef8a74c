// The demo reader: whatever the bytes, it refuses them with a reason or returns a demo that writes
// back to the very same bytes, within its bound on memory.
#include "app/demo/DemoFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::optional<DemoFile> demo = decodeDemo(data, size, error);
    if (!demo) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<uint8_t> again = encodeDemo(*demo);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) {
        std::abort();
    }
    return 0;
}
