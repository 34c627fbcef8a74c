/*
 * Builds the list of window sizes the Display options offer. A windowed list comes from the table
 * of common sizes whose aspect lies nearest the screen's, keeping those that fit the screen. A
 * full-screen list is the monitor's modes as handed in. Either list is then cut to positive sizes
 * within maxSide, sorted by width and then height, and freed of duplicates.
 */
#include "app/menu/WindowSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
struct AspectSizes {
    float aspect;
    std::vector<WindowSize> sizes;
};

// The sizes players and monitors commonly use, by aspect.
const AspectSizes kCommon[] = {
    {16.0f / 9.0f,
     {{640, 360},
      {854, 480},
      {960, 540},
      {1024, 576},
      {1280, 720},
      {1366, 768},
      {1600, 900},
      {1920, 1080},
      {2560, 1440},
      {3200, 1800},
      {3840, 2160},
      {5120, 2880},
      {7680, 4320}}},
    {16.0f / 10.0f,
     {{640, 400},
      {960, 600},
      {1280, 800},
      {1440, 900},
      {1680, 1050},
      {1920, 1200},
      {2560, 1600},
      {3840, 2400}}},
    {4.0f / 3.0f,
     {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1400, 1050}, {1600, 1200}, {2048, 1536}}},
    {5.0f / 4.0f, {{640, 512}, {1280, 1024}, {1800, 1440}, {2560, 2048}}},
};

// Picks the table entry whose aspect differs least from the screen's; a screen with no height
// counts as 16:9. The comparison is strict, so on a tie the earlier entry wins. Example: 1366 x
// 768 gives 1.779, nearer 16:9 (1.778) than 16:10 (1.6).
const AspectSizes& nearestAspect(WindowSize screen) {
    const float aspect = screen.second > 0
                             ? static_cast<float>(screen.first) / static_cast<float>(screen.second)
                             : 16.0f / 9.0f;
    const AspectSizes* best = &kCommon[0];
    for (const AspectSizes& common : kCommon) {
        if (std::abs(common.aspect - aspect) < std::abs(best->aspect - aspect)) {
            best = &common;
        }
    }
    return *best;
}
} // namespace

std::vector<WindowSize> windowSizeChoices(const std::vector<WindowSize>& modes, WindowSize screen,
                                          bool fullscreen, int maxSide) {
    std::vector<WindowSize> sizes;
    if (fullscreen) {
        sizes = modes;
    } else {
        for (const WindowSize& size : nearestAspect(screen).sizes) {
            // A size must fit on both sides; at 1366 x 768 the 16:9 list stops at 1366 x 768
            // itself, six sizes in all.
            if (size.first <= screen.first && size.second <= screen.second) {
                sizes.push_back(size);
            }
        }
        if (sizes.empty() && screen.first > 0 && screen.second > 0) {
            sizes.push_back(screen); // a screen smaller than every common size
        }
    }
    // This cut applies to both lists, so a fallback screen size or a monitor mode larger than
    // maxSide is dropped too, and the result may be empty.
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(),
                               [&](const WindowSize& size) {
                                   return size.first <= 0 || size.second <= 0 ||
                                          size.first > maxSide || size.second > maxSide;
                               }),
                sizes.end());
    std::sort(sizes.begin(), sizes.end());
    // std::unique only removes neighbouring repeats, and the sort has just put every duplicate
    // next to its twin.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}
