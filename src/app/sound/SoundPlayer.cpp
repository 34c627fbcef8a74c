#include "app/sound/SoundPlayer.h"

#include "model/DataFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <ostream>

namespace {
constexpr int kChannelsPerPlayer = 4;
constexpr int kMaxPlayers = 8;

// The device is shared by every player: opened by the first, closed after the last.
struct AudioDevice {
    int users = 0;
    int nextGroup = 0;
};
AudioDevice& device() {
    static AudioDevice d;
    return d;
}

bool openDevice() {
    if (device().users > 0) {
        return true;
    }
    // The audio library would turn Ctrl+C and a logout's SIGTERM into quit events of its own,
    // which nobody reads here (the window library runs the game's events): the game then
    // ignored both. Without its handlers the signals end the game as for any program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannelsPerPlayer * kMaxPlayers);
    device().nextGroup = 0;
    return true;
}

void closeDevice() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
} // namespace

SoundPlayer::~SoundPlayer() {
    if (group_ < 0) {
        return;
    }
    Mix_HaltGroup(group_);
    for (auto& entry : chunks_) {
        Mix_FreeChunk(entry.second);
    }
    if (--device().users == 0) {
        closeDevice();
    }
}

bool SoundPlayer::start(std::ostream& out) {
    if (group_ >= 0) {
        return true;
    }
    if (!openDevice() || device().nextGroup >= kMaxPlayers) {
        out << "Could not start engine " << std::endl;
        return false;
    }
    ++device().users;
    group_ = device().nextGroup++;
    const int first = group_ * kChannelsPerPlayer;
    Mix_GroupChannels(first, first + kChannelsPerPlayer - 1, group_);
    setVolume(1.0f);
    return true;
}

Mix_Chunk* SoundPlayer::chunkFor(const std::string& file) {
    auto found = chunks_.find(file);
    if (found != chunks_.end()) {
        return found->second;
    }
    // A FIFO or a device would hold the game inside the decoder, and a huge file would decode into
    // gigabytes: only a regular file within the bound is read.
    const bool readable = checkDataFile(file, kSoundFileLimit).state == DataFileState::Readable;
    Mix_Chunk* chunk =
        readable ? Mix_LoadWAV(file.c_str()) : nullptr; // decodes the whole file once
    chunks_[file] = chunk;                              // a file that fails is not tried again
    return chunk;
}

void SoundPlayer::play(const std::string& file, bool looped) {
    if (group_ < 0) {
        return;
    }
    Mix_Chunk* chunk = chunkFor(file);
    if (chunk == nullptr) {
        return;
    }
    int channel = Mix_GroupAvailable(group_);
    if (channel < 0) {
        channel = Mix_GroupOldest(group_);
    }
    if (channel >= 0) {
        Mix_Volume(channel, volume_);
        // The mixer drops a channel's placement when its sound ends: place the new one again.
        if (direction_ >= 0) {
            Mix_SetPosition(channel, static_cast<Sint16>(direction_), 0);
        }
        Mix_PlayChannel(channel, chunk, looped ? -1 : 0);
    }
}

void SoundPlayer::setDirection(float degrees) {
    if (group_ < 0 || !std::isfinite(degrees)) {
        return;
    }
    // Any angle, negative or past a full turn, to 0 ... 359.
    const float turn = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    const int wrapped = static_cast<int>(std::lround(turn)) % 360;
    if (wrapped == direction_) {
        return;
    }
    direction_ = wrapped;
    const int first = group_ * kChannelsPerPlayer;
    for (int c = first; c < first + kChannelsPerPlayer; ++c) {
        Mix_SetPosition(c, static_cast<Sint16>(direction_), 0);
    }
}

void SoundPlayer::stopAll() {
    if (group_ >= 0) {
        Mix_HaltGroup(group_);
    }
}

void SoundPlayer::setVolume(float volume) {
    if (group_ < 0) {
        return;
    }
    volumeSet_ = volume;
    const float clamped = std::clamp(volume, 0.0f, 1.0f) * std::clamp(mix_, 0.0f, 1.0f);
    volume_ = static_cast<int>(clamped * MIX_MAX_VOLUME + 0.5f);
    const int first = group_ * kChannelsPerPlayer;
    for (int c = first; c < first + kChannelsPerPlayer; ++c) {
        Mix_Volume(c, volume_);
    }
}

void SoundPlayer::setMix(float mix) {
    mix_ = mix;
    setVolume(volumeSet_);
}

bool SoundPlayer::playing() const {
    if (group_ < 0) {
        return false;
    }
    const int first = group_ * kChannelsPerPlayer;
    for (int c = first; c < first + kChannelsPerPlayer; ++c) {
        if (Mix_Playing(c) != 0) {
            return true;
        }
    }
    return false;
}
