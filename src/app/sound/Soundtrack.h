#pragma once
// The game's sound players and the files they play.
#include "app/sound/SoundPlayer.h"

#include <iosfwd>

inline const char* const kMusicFile = "Assets/sounds/hazy-cosmos.mp3";
inline const char* const kSnoreFile = "Assets/sounds/snore.mp3";
inline const char* const kWinFile = "Assets/sounds/win.mp3";
inline const char* const kLoseFile = "Assets/sounds/lose.mp3";
inline const char* const kHurtFile = "Assets/sounds/hurt.mp3";
inline const char* const kFoodFile = "Assets/sounds/eat.mp3";

struct Soundtrack {
    SoundPlayer music;
    SoundPlayer snore;
    SoundPlayer win;
    SoundPlayer lose;
    SoundPlayer cues; // short cues when life changes: hurt, fed
};

// Starts the players in order and the music, looped, at the given volume.
void startSoundtrack(Soundtrack& sounds, float volume, std::ostream& out);
