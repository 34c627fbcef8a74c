/*
 * Reads and writes the [accessibility] section: captions, the caption band's opacity, the text
 * size and the hit-flash level. The flash table ties each level to its name in the file, its menu
 * title and the share of the vignette shown, and the three lookups below all go through it.
 * Reading leaves a field untouched when its key is absent and warns, keeping the current value,
 * when the value is unusable. Writing emits the four keys in a fixed order.
 */
#include "app/options/AccessibilityOptions.h"

#include "app/options/OptionReading.h"
#include "app/options/PlayerOptions.h"
#include "app/options/Settings.h"

#include <INIReader.h>
#include <algorithm>
#include <cctype>
#include <iterator>

namespace {
constexpr const char* kSection = "accessibility";

struct FlashInfo {
    FlashLevel level;
    const char* name;  // in the file
    const char* title; // in the menu
    float share;
};
constexpr FlashInfo kFlashes[] = {
    {FlashLevel::Full, "full", "Full", 1.0f},
    {FlashLevel::Soft, "soft", "Soft (a third)", 1.0f / 3.0f},
    {FlashLevel::Off, "off", "Off", 0.0f},
};

// Falls back to the first entry, Full, when no entry matches the level.
const FlashInfo& infoOf(FlashLevel level) {
    for (const FlashInfo& info : kFlashes) {
        if (info.level == level) {
            return info;
        }
    }
    return kFlashes[0];
}
} // namespace

float flashShare(FlashLevel level) {
    return infoOf(level).share;
}

const char* flashName(FlashLevel level) {
    return infoOf(level).name;
}

const char* flashTitle(FlashLevel level) {
    return infoOf(level).title;
}

void readAccessibilityOptions(const INIReader& ini, AccessibilityOptions& options,
                              std::ostream& out) {
    readBool(ini, kSection, "captions", options.captions, out);
    readRange(ini, kSection, "caption_backing", 0.0f, 1.0f, options.captionBacking, out);
    // Only the five sizes in kTextSizes are taken. A value such as 110, or text that is not a
    // number (read as -1), keeps the current size, and the warning names that size.
    if (ini.HasValue(kSection, "text_size")) {
        const long size = ini.GetInteger(kSection, "text_size", -1);
        if (std::find(std::begin(kTextSizes), std::end(kTextSizes), size) == std::end(kTextSizes)) {
            warnUnusableSetting(out, kSection, "text_size", ini.Get(kSection, "text_size", ""),
                                std::to_string(options.textSize));
        } else {
            options.textSize = static_cast<int>(size);
        }
    }
    if (ini.HasValue(kSection, "flash")) {
        // Lower-casing lets "Soft" or "OFF" match the table's names; the warning shows the
        // lower-cased text.
        std::string name = ini.Get(kSection, "flash", "");
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto known = std::find_if(std::begin(kFlashes), std::end(kFlashes),
                                        [&](const FlashInfo& info) { return name == info.name; });
        if (known == std::end(kFlashes)) {
            warnUnusableSetting(out, kSection, "flash", name, flashName(options.flash));
        } else {
            options.flash = known->level;
        }
    }
}

void appendAccessibilityLines(const AccessibilityOptions& options, std::vector<ChoiceLine>& lines) {
    lines.push_back({kSection, "captions", options.captions ? "true" : "false"});
    lines.push_back({kSection, "caption_backing", optionNumber(options.captionBacking)});
    lines.push_back({kSection, "text_size", std::to_string(options.textSize)});
    // The flash is written by its file name, which the reader matches back to the same level.
    lines.push_back({kSection, "flash", flashName(options.flash)});
}
