// The settings reader: whatever the file holds, the window and the renderer get values they can
// use.
#include "FuzzSupport.h"
#include "app/Settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeInput(data, size, "settings.ini");
    std::ostringstream out;
    const Settings s = loadSettings(path, out);
    const float b = s.brightness.x;
    if (s.width < 1 || s.height < 1 || s.width > kMaxWindowSide || s.height > kMaxWindowSide ||
        s.refreshRate < 0 || !std::isfinite(b) || b < 0.0f || s.brightness.y != b ||
        s.brightness.z != b) {
        std::abort();
    }
    return 0;
}
