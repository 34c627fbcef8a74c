#pragma once
// The one line the game prints when it cannot start: no game data anywhere it looks, or no
// display to open its window on. Each line names what was tried and what the player can do.
#include <string>
#include <vector>

// One place the game looked for its data, with the data folders it lacks there.
struct DataPlaceSearched {
    std::string path;
    std::vector<std::string> missing; // all five when the place holds none of them
};

// "ERROR: No game data in ...": every place searched, in order, the folders a place lacks when it
// holds some of them, and the two ways out.
std::string noGameDataLine(const std::vector<DataPlaceSearched>& places);

// "ERROR: No display could be opened ...", naming DISPLAY's value (null when unset).
std::string noDisplayLine(const char* display);
