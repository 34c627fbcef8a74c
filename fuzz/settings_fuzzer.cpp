// The settings reader: whatever the file holds, the window and the renderer get values they can
// use.
#include "FuzzSupport.h"
#include "app/options/PlayerOptions.h"
#include "app/options/Settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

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
    // The options menu's choices from the same text stay in the ranges the menu offers, and no
    // two actions ever share a key.
    Settings o;
    readPlayerOptions(std::string(reinterpret_cast<const char*>(data), size), o, out);
    for (float v : {o.masterVolume, o.musicVolume, o.effectsVolume}) {
        if (!(v >= 0.0f && v <= 1.0f)) {
            std::abort();
        }
    }
    if (!(o.mouseSensitivity >= kMinMouseSensitivity &&
          o.mouseSensitivity <= kMaxMouseSensitivity) ||
        !(o.pad.lookRate >= kMinPadLookRate && o.pad.lookRate <= kMaxPadLookRate) ||
        !(o.pad.deadZoneScale >= kMinDeadZoneScale && o.pad.deadZoneScale <= kMaxDeadZoneScale)) {
        std::abort();
    }
    for (int i = 0; i < kKeyActionCount; ++i) {
        const int key = o.keys.keyFor(static_cast<KeyAction>(i));
        if (isReservedKey(key)) {
            std::abort();
        }
        for (int j = 0; j < i; ++j) {
            if (o.keys.keyFor(static_cast<KeyAction>(j)) == key) {
                std::abort();
            }
        }
    }
    return 0;
}
