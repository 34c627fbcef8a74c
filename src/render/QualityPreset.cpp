#include "render/QualityPreset.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
struct Named {
    const char* name;
    const char* title;
    QualityPreset preset;
};

// Indexed by Quality. Values chosen from the measured pass costs on a software renderer (see the
// README's quality table): the lit scene scales with its pixels, the blur with its pixels times
// its passes, the shadow pass mostly with the cube's texels.
const Named kPresets[] = {
    {"design", "Full", {1.0f, 1, 10, 2048, 8, 1}},
    {"high", "High", {1.0f, 2, 4, 1024, 8, 1}},
    {"medium", "Medium", {0.5f, 2, 2, 1024, 4, 2}},
    {"low", "Low", {0.25f, 2, 2, 512, 2, 3}},
};

int scaled(int side, float scale) {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(side) * scale)));
}
} // namespace

const QualityPreset& qualityPreset(Quality quality) {
    return kPresets[static_cast<int>(quality)].preset;
}

const char* qualityName(Quality quality) {
    return kPresets[static_cast<int>(quality)].name;
}

const char* qualityTitle(Quality quality) {
    return kPresets[static_cast<int>(quality)].title;
}

bool qualityFromName(const std::string& name, Quality& quality) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (Quality q : kQualities) {
        if (lower == qualityName(q)) {
            quality = q;
            return true;
        }
    }
    return false;
}

std::pair<int, int> sceneSize(std::pair<int, int> window, const QualityPreset& preset) {
    if (preset.renderScale == 1.0f) {
        return {std::max(1, window.first), std::max(1, window.second)};
    }
    return {scaled(window.first, preset.renderScale), scaled(window.second, preset.renderScale)};
}

std::pair<int, int> bloomSize(std::pair<int, int> scene, const QualityPreset& preset) {
    const int divisor = std::max(1, preset.bloomDivisor);
    return {std::max(1, scene.first / divisor), std::max(1, scene.second / divisor)};
}
