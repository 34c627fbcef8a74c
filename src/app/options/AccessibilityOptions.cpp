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
constexpr FlashLevel kFlashLevels[] = {FlashLevel::Full, FlashLevel::Soft, FlashLevel::Off};
} // namespace

float flashShare(FlashLevel level) {
    switch (level) {
    case FlashLevel::Full:
        return 1.0f;
    case FlashLevel::Soft:
        return 1.0f / 3.0f;
    case FlashLevel::Off:
        return 0.0f;
    }
    return 1.0f;
}

const char* flashName(FlashLevel level) {
    switch (level) {
    case FlashLevel::Full:
        return "full";
    case FlashLevel::Soft:
        return "soft";
    case FlashLevel::Off:
        return "off";
    }
    return "full";
}

const char* flashTitle(FlashLevel level) {
    switch (level) {
    case FlashLevel::Full:
        return "Full";
    case FlashLevel::Soft:
        return "Soft (a third)";
    case FlashLevel::Off:
        return "Off";
    }
    return "Full";
}

void readAccessibilityOptions(const INIReader& ini, AccessibilityOptions& options,
                              std::ostream& out) {
    readBool(ini, kSection, "captions", options.captions, out);
    readRange(ini, kSection, "caption_backing", 0.0f, 1.0f, options.captionBacking, out);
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
        std::string name = ini.Get(kSection, "flash", "");
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto known = std::find_if(std::begin(kFlashLevels), std::end(kFlashLevels),
                                        [&](FlashLevel level) { return name == flashName(level); });
        if (known == std::end(kFlashLevels)) {
            warnUnusableSetting(out, kSection, "flash", name, flashName(options.flash));
        } else {
            options.flash = *known;
        }
    }
}

void appendAccessibilityLines(const AccessibilityOptions& options, std::vector<ChoiceLine>& lines) {
    lines.push_back({kSection, "captions", options.captions ? "true" : "false"});
    lines.push_back({kSection, "caption_backing", optionNumber(options.captionBacking)});
    lines.push_back({kSection, "text_size", std::to_string(options.textSize)});
    lines.push_back({kSection, "flash", flashName(options.flash)});
}
