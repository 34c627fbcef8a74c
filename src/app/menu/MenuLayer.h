#pragma once
// The menu around the running game: after each frame it brings the menu up to date, gives the
// sound players their shares of the volume, frees the cursor while the menu is open, counts the
// first-minute hints and draws them or the menu over the frame; after each poll of the window it
// reads the pad for the menu; at the end it writes choices not yet saved.
#include "app/menu/GameMenu.h"
#include "app/menu/MenuRenderer.h"
#include "app/options/SettingsSaver.h"
#include "app/rules/FirstHints.h"

#include <memory>
#include <string>

class FrameTimeWindow;
struct Game;
struct Level;
struct Settings;
struct Soundtrack;

// The music plays at its share of the master volume, the snore and the jingles at theirs.
void applySoundShares(Soundtrack& sounds, const Settings& options);

class MenuLayer {
public:
    MenuLayer(Game& game, Level& level);
    ~MenuLayer();

    // With frame times, the overlay shows them too.
    void afterFrame(const KeyPoller& keys, float deltaTime,
                    const FrameTimeWindow* frameTimes = nullptr);
    void afterEvents();
    // The first start chose a quality for the machine: says so on screen and on the console, and
    // saves it to the player's file as the menu saves a changed option.
    void qualityChosen(const std::string& notice);
    void shutDown();

private:
    // The console line and the menu's message of a save that finished on the saver's thread.
    void takeSaveResult();

    Game& game_;
    Level& level_;
    // Before the host, which hands it the saves: it outlives them.
    SettingsSaver saver_;
    std::unique_ptr<MenuHost> host_;
    GameMenu menu_;
    MenuRenderer renderer_;
    FirstHints hints_;
    bool cursorForMenu_ = false;
    float music_ = -1.0f;
    float effects_ = -1.0f;
    std::string notice_;
    float noticeSeconds_ = 0.0f; // how much longer the notice shows
};

inline constexpr float kNoticeSeconds = 12.0f;
// In the corner of the play screen while any assist is on.
inline const char* const kAssistMark = "Assist on";
