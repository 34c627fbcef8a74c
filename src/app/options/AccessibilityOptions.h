#pragma once
// The Accessibility section's choices: captions for the sounds that carry information, the size
// of every text the game draws, and how strongly a hit flashes the screen. Every default is the
// game as it plays without them. Saved under [accessibility] in the player's settings file.
#include <iosfwd>
#include <string>
#include <vector>

class INIReader;
struct ChoiceLine;

enum class FlashLevel { Full, Soft, Off };

struct AccessibilityOptions {
    bool captions = false;
    float captionBacking = 0.75f; // opacity of the dark band behind the captions, 0 ... 1
    int textSize = 100;           // percent of the game's own text size
    FlashLevel flash = FlashLevel::Full;
};

inline constexpr int kTextSizes[] = {100, 125, 150, 175, 200};

// How much of the hit vignette's strength shows.
float flashShare(FlashLevel level);
const char* flashName(FlashLevel level);  // as the file holds it: full, soft, off
const char* flashTitle(FlashLevel level); // as the menu shows it

// The section's keys from the file; a value the game cannot use keeps its default with the usual
// warning line.
void readAccessibilityOptions(const INIReader& ini, AccessibilityOptions& options,
                              std::ostream& out);
// The section's choices as lines of the file, appended in the file's order.
void appendAccessibilityLines(const AccessibilityOptions& options, std::vector<ChoiceLine>& lines);
