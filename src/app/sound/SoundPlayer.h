#pragma once
// One sound "engine" of the game: music, snore, win and lose each have their own. All four share
// the process's one audio device; each player owns a group of mixer channels, so stopping or
// turning down one player never touches another's sounds.
//
// A player whose device could not be opened says so once at start and then stays silent.
#include <iosfwd>
#include <map>
#include <string>

struct Mix_Chunk;

class SoundPlayer {
public:
    SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    ~SoundPlayer();

    // Opens (or joins) the audio device; prints "Could not start engine " when none opens.
    bool start(std::ostream& out);
    void play(const std::string& file, bool looped);
    void stopAll();
    void setVolume(float volume); // 0 ... 1; larger values play at full volume
    // Places this player's sounds around the listener: 0 degrees ahead, 90 to the right, 180
    // behind, 270 to the left. It holds for sounds started later too.
    void setDirection(float degrees);
    // Where the player's sounds are placed, 0 ... 359 degrees; -1 while centred.
    int direction() const { return direction_; }
    // The player's own share of every volume set on it (the options' music or effects level),
    // applied at once to what is playing.
    void setMix(float mix);
    int mixerVolume() const { return volume_; } // what the mixer plays at, 0 ... 128
    bool started() const { return group_ >= 0; }
    float volume() const { return volumeSet_; } // the last value handed to setVolume
    // Whether any sound of this player is playing right now.
    bool playing() const;

private:
    Mix_Chunk* chunkFor(const std::string& file);

    int group_ = -1; // mixer channel group, -1 while silent
    int volume_ = 128;
    float volumeSet_ = 1.0f;
    int direction_ = -1; // degrees 0 ... 359, -1 while centred
    float mix_ = 1.0f;
    std::map<std::string, Mix_Chunk*> chunks_; // each file decoded once
};
