#pragma once
// The game binary as a player starts it, in its own process and X server: the start-up lines it
// must print and the failures it must not, a script that drives its window, and the statistics
// of a screenshot that tell a lit frame from an empty one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM as ImageMagick writes it; an empty image when the file is not one.
Image readPpm(const std::string& path);

// The start-up milestones the game prints with its data in `dataDir`, in order.
std::vector<std::string> expectedStartUp(const std::string& dataDir);
// The milestones among the lines of a log, leaving out texture names and bone lists.
std::vector<std::string> startUpMilestones(const std::vector<std::string>& log);
// The lines of a log that report a failure.
std::vector<std::string> failureLines(const std::vector<std::string>& log);

// A shell script for one X server: starts `command` with its output in game.log, waits for the
// window and the built level, lets frames be presented, prints "geometry=<w>x<h>", saves the
// window as window.ppm, runs `actions` (with $WID the window), presses Escape and prints
// "status=<exit status>".
std::string drivingScript(const std::string& command, const std::string& actions = "");
// Actions for it: pause, Options > Sound > Mute, and back out of the section, which saves the
// choices; waits for the save's line.
extern const char* const kMuteFromTheMenu;

struct FrameStats {
    size_t pixels = 0;
    size_t colours = 0;      // distinct colours
    double brightness = 0.0; // mean of the channels, 0 ... 255
    size_t warm = 0;         // lamp light on rock and wood: red clearly above blue
    size_t lifeBarGreen = 0; // strong green in the bottom-left quarter
};
FrameStats frameStats(const Image& image);
