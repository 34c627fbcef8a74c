/*
 * Turns sound events into caption lines. heard keeps a short list of one-off sounds with their
 * seconds left, elapse counts them down and drops the expired ones, and snore records the loop's
 * state every frame. lines puts the snore first, named by soundSide, then the one-off captions in
 * the order they arrived.
 */
#include "app/rules/Captions.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kSides[] = {"ahead",  "ahead right", "right", "behind right",
                              "behind", "behind left", "left",  "ahead left"};
} // namespace

std::string soundSide(float degrees) {
    // fmod of NaN or infinity gives NaN, so those fall back to "ahead".
    if (!std::isfinite(degrees)) {
        return kSides[0];
    }
    // Worked example: -100 gives fmod -100, then 260 after adding 360, and floor(282.5 / 45) = 6
    // is "left"; 350 gives floor(8.28) = 8, which % 8 wraps to "ahead".
    const float turn = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    // Eight sides of 45 degrees, each centred on its direction.
    const int side = static_cast<int>(std::floor((turn + 22.5f) / 45.0f)) % 8;
    return kSides[side];
}

std::string captionText(CaptionSound sound) {
    switch (sound) {
    case CaptionSound::Hit:
        return "[Hit]";
    case CaptionSound::Food:
        return "[Food]";
    case CaptionSound::WinJingle:
        return "[Win jingle]";
    case CaptionSound::GameOverJingle:
        return "[Game-over jingle]";
    }
    return "";
}

void Captions::heard(CaptionSound sound) {
    // Dropping an earlier copy first moves a repeated sound to the end with full time, instead of
    // showing it twice.
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                                [sound](const Shown& s) { return s.sound == sound; }),
                 shown_.end());
    shown_.push_back({sound, kCaptionSeconds});
    // The front entry is the oldest, since new ones are pushed at the back.
    if (shown_.size() > static_cast<size_t>(kMostCaptions)) {
        shown_.erase(shown_.begin());
    }
}

void Captions::snore(bool heard, float degrees) {
    snoring_ = heard;
    snoreDegrees_ = degrees;
}

void Captions::elapse(float seconds) {
    // Negative or non-finite frame times count as zero, so captions never gain time or turn NaN.
    const float dt = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    for (Shown& s : shown_) {
        s.secondsLeft -= dt;
    }
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                                [](const Shown& s) { return s.secondsLeft <= 0.0f; }),
                 shown_.end());
}

std::vector<std::string> Captions::lines() const {
    std::vector<std::string> all;
    if (snoring_) {
        all.push_back("[Mother snoring, " + soundSide(snoreDegrees_) + "]");
    }
    for (const Shown& s : shown_) {
        all.push_back(captionText(s.sound));
    }
    return all;
}
