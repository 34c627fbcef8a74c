#pragma once
// Draws the pause menu, the first-minute hints and the captions with Dear ImGui over the finished
// frame, in the framebuffer bound at the time, and hands the mouse's clicks back to the menu. The
// text is DejaVu Sans, rasterised for the window's height and the player's text size so that it
// stays sharp at 720p and 1080p, at 100 % and at 200 %; the panels are warm and dark like the mine.
// Captions sit at the bottom centre, light on a dark band, at least 46 px tall at 1080p. The
// frame-time overlay, when shown, sits in the top right-hand corner, below the hint line. Nothing
// is drawn, and no GL state is touched, while the menu is closed and neither a hint nor the overlay
// shows.
#include <iosfwd>
#include <string>
#include <vector>

struct FrameTimeTable;
struct GLFWwindow;
class GameMenu;

// A click from the window's mouse-button callback, so that a click shorter than a frame counts.
void menuMouseButton(int button, int action, int mods);

inline const char* const kMenuFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class MenuRenderer {
public:
    MenuRenderer() = default;
    MenuRenderer(const MenuRenderer&) = delete;
    MenuRenderer& operator=(const MenuRenderer&) = delete;
    ~MenuRenderer();

    // Needs a current GL context. With a window, the mouse is read from it; without one (a hidden
    // test context) the menu is drawn for the size given to draw. A missing font file prints one
    // line and the menu uses the library's own small font.
    void init(GLFWwindow* window, std::ostream& out, const std::string& fontPath = kMenuFontPath);
    void shutDown();

    // The menu when it is open, else the hint line at `hintOpacity` (0 hides it) and the caption
    // lines; the frame times over either when given.
    void draw(GameMenu& menu, const std::string& hint, float hintOpacity, int width, int height,
              const FrameTimeTable* frameTimes = nullptr,
              const std::vector<std::string>& captions = {});

    // A short mark in the top left-hand corner while the menu is closed ("Assist on"); empty:
    // none.
    std::string cornerMark;

private:
    // True when the font changed size: what was laid out before no longer fits.
    bool fitFont(int height, int textSize);
    // One frame of the library's layout; only an interactive one acts on the mouse.
    void layOut(GameMenu& menu, const std::string& hint, float hintOpacity, int width, int height,
                const FrameTimeTable* frameTimes, const std::vector<std::string>& captions,
                bool interactive);

    GLFWwindow* window_ = nullptr;
    bool ready_ = false;
    std::vector<unsigned char> fontData_; // owned here, the atlas only reads it
    int fontPixels_ = 0;
    int captionPixels_ = 0;
    int shown_ = -1;                // the page (or the hint line) drawn last frame; -1: nothing
    int lastFocus_ = -1;            // the row last scrolled to
    int lastControlsScroll_ = 0;    // the controls table's row last scrolled to
    void* titleFont_ = nullptr;     // ImFont*
    void* captionFont_ = nullptr;   // ImFont*
    float frameTimesHeight_ = 0.0f; // the frame-time overlay as last drawn
};
