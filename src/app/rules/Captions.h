#pragma once
// Captions for the sounds that tell the player something: the mother's snore with the side it
// comes from, the hit, the food, the two jingles. Fed by the same moments that start the sounds,
// whether or not the game is muted (a player who cannot hear may well have turned it off), and
// timed on the frame's time. Pure bookkeeping; the menu layer draws the lines when the player
// has turned captions on.
#include <string>
#include <vector>

enum class CaptionSound { Hit, Food, WinJingle, GameOverJingle };

// How long a one-off sound's caption stays up: long enough to read twice.
inline constexpr float kCaptionSeconds = 3.0f;
// At most this many one-off captions at once; a new one pushes out the oldest.
inline constexpr int kMostCaptions = 3;

// The side a sound placed at `degrees` is heard from, as the stereo panning puts it (0 ahead, 90
// right, 180 behind, 270 left): "ahead", "ahead right", "right", "behind right", "behind",
// "behind left", "left" or "ahead left".
std::string soundSide(float degrees);

// The caption of a one-off sound, brackets included.
std::string captionText(CaptionSound sound);

class Captions {
public:
    // A one-off sound started: its caption shows for kCaptionSeconds from now. The same sound
    // again only starts its time anew.
    void heard(CaptionSound sound);
    // Every frame: whether the snore loop is heard, and where it is placed.
    void snore(bool heard, float degrees);
    // The frame's time passes.
    void elapse(float seconds);
    // What shows, top to bottom: the snore while it is heard, then the one-off sounds, oldest
    // first.
    std::vector<std::string> lines() const;

private:
    struct Shown {
        CaptionSound sound;
        float secondsLeft;
    };
    std::vector<Shown> shown_;
    bool snoring_ = false;
    float snoreDegrees_ = 0.0f;
};
