#pragma once
// The Assist choices: gentler play for players who need it, every one off by default so a player
// who never opens the page plays the game as designed. They live in the player's settings file
// under [assist] and are read and written with the other options.
#include <iosfwd>
#include <string>
#include <vector>

class INIReader;
struct ChoiceLine;

struct AssistOptions {
    int gameSpeed = 100;      // percent of the normal pace the world is fed
    int damageTaken = 100;    // percent of each hit's damage the cub takes
    bool hazardHints = false; // hidden hazards near the cub show faintly
    bool holdToWalk = false;  // the walk-forward key toggles walking instead of being held

    bool anyOn() const;
    bool operator==(const AssistOptions& other) const;
};

// The values the menu offers and the file may hold, slowest / gentlest last.
inline constexpr int kGameSpeeds[] = {100, 90, 80, 70, 60, 50};
inline constexpr int kDamageShares[] = {100, 50, 25};

// Game speed as a factor of the frame time (1 at 100 %).
float gameSpeedFactor(int percent);

// Reads [assist]; a value not on offer keeps its default with the options' usual warning line.
void readAssistOptions(const INIReader& ini, AssistOptions& assist, std::ostream& out);
// The choices as lines of the file, in the file's order.
void appendAssistChoiceLines(const AssistOptions& assist, std::vector<ChoiceLine>& lines);
