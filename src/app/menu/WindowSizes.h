#pragma once
// The window sizes the Display options offer. In a window: the common sizes of the screen's
// aspect, from the smallest (640 x 360 at 16:9) up to the largest that fits the screen, so a
// player on a screen with a single mode can still pick a smaller, faster window. Full screen: the
// monitor's own modes. Pure, so a test hands it any screen.
#include <utility>
#include <vector>

using WindowSize = std::pair<int, int>;

// `modes`: the monitor's video modes, in any order; `screen`: its current mode. Smallest first,
// each once, none larger than `maxSide` on a side.
std::vector<WindowSize> windowSizeChoices(const std::vector<WindowSize>& modes, WindowSize screen,
                                          bool fullscreen, int maxSide);
