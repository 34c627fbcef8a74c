/*
 * Times the first frames of play to pick a quality preset, and tells whether the player's settings
 * file already names one. observe is fed every frame time and captures the start quality on the
 * first frame it accepts. After a few skipped frames it gathers a batch and takes its median. It
 * then either steps one preset cheaper and restarts the count, or stops for good and writes a
 * notice if the quality moved.
 */
#include "app/options/AutoQuality.h"

#include "app/options/SettingsFile.h"

#include <INIReader.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// One preset cheaper, or the same at the cheapest.
Quality cheaper(Quality quality) {
    // Steps by adding one to the enum's value, with Low as the end point that is never passed.
    return quality == Quality::Low ? Quality::Low
                                   : static_cast<Quality>(static_cast<int>(quality) + 1);
}

// Takes the vector by value, so nth_element's reordering stays local. For an even count it returns
// the upper middle value, e.g. the 4th smallest of 6.
float median(std::vector<float> frames) {
    const auto middle = frames.begin() + static_cast<long>(frames.size() / 2);
    std::nth_element(frames.begin(), middle, frames.end());
    return *middle;
}
} // namespace

bool AutoQuality::observe(float frameSeconds, Quality& quality) {
    // Negative, infinite or NaN times are dropped without counting towards the skip or the batch.
    if (done_ || !std::isfinite(frameSeconds) || frameSeconds < 0.0f) {
        return false;
    }
    if (!started_) {
        started_ = true;
        start_ = quality;
    }
    if (skipped_ < kSkippedFrames) {
        ++skipped_;
        return false;
    }
    frames_.push_back(frameSeconds);
    timed_ += frameSeconds;
    const int count = static_cast<int>(frames_.size());
    // A batch closes at seven frames, or earlier once three seconds are timed over at least three
    // frames; three frames of 1.2 s each close it after the third.
    if (count < kTimedFrames && (timed_ < kTimedSeconds || count < kFewestTimedFrames)) {
        return false;
    }
    const float frame = median(frames_);
    frames_.clear();
    timed_ = 0.0f;
    skipped_ = 0;
    if (quality == start_) {
        startRate_ = frame > 0.0f ? 1.0f / frame : 0.0f;
    }
    // The start quality is kept down to 25 frames a second, a cheaper one must hold 30. A start
    // median of 0.045 s (22 fps) steps down, and a cheaper one at 0.035 s (28.6 fps) steps down
    // again.
    const float limit = quality == start_ ? kSlowFrame : kHeldFrame;
    if (frame > limit && quality != Quality::Low) {
        quality = cheaper(quality);
        return true;
    }
    // Reached once a batch is fast enough or the quality is already Low; from then on every call
    // returns false at once.
    done_ = true;
    if (quality != start_) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Quality set to %s for this machine (%s ran at %.1f frames a second). "
                      "Options > Graphics to change.",
                      qualityTitle(quality), qualityTitle(start_), startRate_);
        notice_ = text;
    }
    return false;
}

bool namesQuality(const std::string& iniText) {
    const INIReader ini(iniText.data(), iniText.size());
    // ParseError is 0 on success and the first bad line's number on a parse error, so only a
    // negative value, a failed read, stops the key from counting.
    return ini.ParseError() >= 0 && ini.HasValue("graphics", "quality");
}

bool playerChoseQuality(const std::string& playerFile) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present and then falls to
    // the load below.
    const auto status = std::filesystem::symlink_status(playerFile, error);
    if (playerFile.empty() || status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    SettingsFile file;
    std::string problem;
    // A file that fails to load counts as a choice; one that loads decides by its [graphics]
    // quality key.
    return !file.load(playerFile, problem) || namesQuality(file.text());
}
