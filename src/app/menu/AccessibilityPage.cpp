/*
 * Builds the Accessibility rows from the options and applies a chosen, turned or dragged row back
 * to them. Rows are told apart by id, so both handlers answer false for ids of other pages and the
 * caller can try the next page's handler. Caption backing is a 0 to 1 share shown as a whole
 * percent and stepped in twentieths; text size and hit flash wrap round fixed lists.
 */
#include "app/menu/AccessibilityPage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Past the ids of the menu's other pages.
enum Id {
    kCaptions = 300,
    kCaptionBacking,
    kTextSize,
    kFlash,
};

constexpr float kBackingStep = 0.05f;

std::string percentText(int percent) {
    return std::to_string(percent) + "%";
}

// The next of a few values, round and round.
template <typename T, size_t N> T next(const T (&values)[N], T current, int direction) {
    const int count = static_cast<int>(N);
    const int at =
        static_cast<int>(std::find(std::begin(values), std::end(values), current) - values);
    // Adding count keeps the sum from going negative: at index 0 turned left with three values, (0
    // - 1 + 3) % 3 = 2, the last. Choosing counts as a step right.
    return values[(at + (direction != 0 ? direction : 1) + count) % count];
}

constexpr FlashLevel kFlashOrder[] = {FlashLevel::Full, FlashLevel::Soft, FlashLevel::Off};
} // namespace

std::vector<MenuItem> accessibilityItems(const AccessibilityOptions& o) {
    MenuItem captions{kCaptions, ItemKind::Toggle, "Captions", o.captions ? "On" : "Off",
                      o.captions};
    MenuItem backing{kCaptionBacking, ItemKind::Slider, "Caption backing",
                     percentText(static_cast<int>(std::lround(o.captionBacking * 100.0f)))};
    backing.slider = o.captionBacking;
    MenuItem textSize{kTextSize, ItemKind::Choice, "Text size", percentText(o.textSize)};
    MenuItem flash{kFlash, ItemKind::Choice, "Hit flash", flashTitle(o.flash)};
    return {captions, backing, textSize, flash};
}

bool actOnAccessibility(int id, int direction, AccessibilityOptions& o) {
    switch (id) {
    case kCaptions:
        o.captions = !o.captions;
        return true;
    case kCaptionBacking: {
        // Stepping from the nearest grid point snaps an off-grid value: 0.37 is 7.4 steps, rounded
        // to 7, plus one gives 0.40. Choosing (direction 0) steps up, as turning right does.
        const float steps = std::round(o.captionBacking / kBackingStep) + (direction < 0 ? -1 : 1);
        o.captionBacking = std::clamp(steps * kBackingStep, 0.0f, 1.0f);
        return true;
    }
    case kTextSize:
        o.textSize = next(kTextSizes, o.textSize, direction);
        return true;
    case kFlash:
        o.flash = next(kFlashOrder, o.flash, direction);
        return true;
    default:
        return false;
    }
}

bool slideAccessibility(int id, float value, AccessibilityOptions& o) {
    if (id != kCaptionBacking) {
        return false;
    }
    o.captionBacking = std::clamp(value, 0.0f, 1.0f);
    return true;
}
