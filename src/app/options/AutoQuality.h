#pragma once
// The first start's quality for this machine. When the player never chose a quality, the first
// drawn frames of play are timed; while their median is slower than 25 frames a second the picture
// steps down one preset at a time, timing each afresh, until one holds 30 or `low` is reached.
// A quality the player chose is never touched. Pure bookkeeping on the frame times it is handed,
// so a test can stand in any machine.
#include "render/QualityPreset.h"

#include <string>
#include <vector>

class AutoQuality {
public:
    // Frames not timed after the start and after each step down: shader compilation, the first
    // uploads and the new preset's render targets make them slow on any machine.
    static constexpr int kSkippedFrames = 3;
    static constexpr int kTimedFrames = 7;
    // A very slow machine is judged on fewer frames once this much time has been timed.
    static constexpr float kTimedSeconds = 3.0f;
    static constexpr int kFewestTimedFrames = 3;
    static constexpr float kSlowFrame = 1.0f / 25.0f; // the start's quality is kept up to this
    static constexpr float kHeldFrame = 1.0f / 30.0f; // a cheaper one is kept up to this

    // `playerChoseQuality`: the player's own settings file names a quality.
    explicit AutoQuality(bool playerChoseQuality) : done_(playerChoseQuality) {}

    // Once per drawn frame, with the frame's time in seconds. True when it changed `quality`.
    bool observe(float frameSeconds, Quality& quality);
    bool done() const { return done_; }
    // Once it is done: the line telling the player what was chosen, empty when nothing changed.
    const std::string& notice() const { return notice_; }

private:
    bool done_ = false;
    bool started_ = false;
    Quality start_ = Quality::Design;
    float startRate_ = 0.0f; // frames a second the start's quality ran at
    int skipped_ = 0;
    float timed_ = 0.0f;
    std::vector<float> frames_;
    std::string notice_;
};

// Whether a settings file's text names a quality ([graphics] quality).
bool namesQuality(const std::string& iniText);
// Whether the player's own settings file (its path, empty when there is none) holds their choice
// of quality. Only a first start (no file yet) or a file without the key lets the game choose: a
// file it cannot read (a FIFO, a device, a folder, one too large) may hold a choice, and could
// not take one either.
bool playerChoseQuality(const std::string& playerFile);
