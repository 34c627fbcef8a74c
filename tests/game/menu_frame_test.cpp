// The menu drawn over the real frame: it shows readable text on a warm panel at 720p and 1080p,
// it leaves the game's own frames exactly as they were before the menu existed, and the picture
// follows the window's drawable size.
#include "app/demo/FrameTimeWindow.h"
#include "app/input/InputState.h"
#include "app/menu/GameMenu.h"
#include "app/menu/MenuRenderer.h"
#include "app/options/Settings.h"
#include "app/rules/FirstHints.h"
#include "physics/GameStatus.h"
#include "render/PassTimer.h"
#include "support/FramePixels.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/NoHost.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The shared hidden window's size.
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 180;

Pixels readWindow(int width = kWindowWidth, int height = kWindowHeight) {
    return readWindowPixels(width, height);
}

size_t differingPixels(const Pixels& a, const Pixels& b) {
    size_t count = 0;
    for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
        count +=
            (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
                ? 1
                : 0;
    }
    return count + (a.rgb.size() != b.rgb.size() ? 1 : 0);
}

// The cub settled at the spawn, the hazard markers shown and the game paused: nothing moves or
// turns from one frame to the next.
void settleAndPause(GameHarness& h) {
    h.frames(30);
    h.tap(GLFW_KEY_1);
    h.tap(GLFW_KEY_2);
    ASSERT_TRUE(h.status().frozen);
}

// A menu of its own, open on the given page.
struct OpenMenu {
    OpenMenu() : menu(input, host) {
        status.frozen = true;
        input.status = &status;
    }
    GameStatus status;
    Settings settings;
    InputState input{settings};
    NoHost host;
    GameMenu menu;
};

// An off-screen target of a screen's size to draw the menu into, cleared to the dark grey of a
// shadowed mine wall.
class Screen {
public:
    Screen(int width, int height) : width_(width), height_(height) {
        // An earlier test's game may have left its deleted program current in the shared
        // context; the library puts back what was current, which must still exist.
        glUseProgram(0);
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glViewport(0, 0, width, height);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Screen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
    }
    Pixels read() const {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return readBound(width_, height_);
    }

private:
    int width_, height_;
    GLuint framebuffer_ = 0, colour_ = 0;
};

// Rows of the middle half that hold light text on the dark panel; the text's letters
// make runs of such rows (one run per line of text).
struct TextStats {
    size_t lightPixels = 0;
    size_t textLines = 0;
    int tallestLine = 0;
    size_t panelPixels = 0; // warm dark brown
};

TextStats textStats(const Pixels& p) {
    TextStats s;
    bool inLine = false;
    int lineHeight = 0;
    for (int y = p.height - 1; y >= 0; --y) {
        bool light = false;
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const unsigned char* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            if (c[0] > 180 && c[1] > 150 && c[0] >= c[2]) {
                ++s.lightPixels;
                light = true;
            }
            if (c[0] > c[2] + 6 && c[0] < 60 && c[1] < 50) {
                ++s.panelPixels;
            }
        }
        if (light && !inLine) {
            ++s.textLines;
            lineHeight = 0;
        }
        lineHeight = light ? lineHeight + 1 : 0;
        s.tallestLine = std::max(s.tallestLine, lineHeight);
        inLine = light;
    }
    return s;
}

class MenuFrame : public GlTest {};

TEST_F(MenuFrame, ThePauseMenuShowsReadableTextOnAWarmPanelAt720pAnd1080p) {
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    EXPECT_EQ(out.str(), ""); // DejaVu Sans was found
    int tallest720 = 0;
    for (const auto& size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        SCOPED_TRACE(size.second);
        OpenMenu open;
        Screen screen(size.first, size.second);
        const Pixels before = screen.read();
        renderer.draw(open.menu, "", 0.0f, size.first, size.second);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const Pixels menu = screen.read();
        const TextStats text = textStats(menu);
        // The title and the five rows, in light letters (the help lines are dimmer).
        EXPECT_GE(text.textLines, 6u);
        EXPECT_GT(text.lightPixels, 500u);
        EXPECT_GT(text.panelPixels, size_t(size.first) * size.second / 20);
        EXPECT_EQ(textStats(before).lightPixels, 0u);
        if (size.second == 720) {
            tallest720 = text.tallestLine;
        } else {
            // Rasterised for the height, not scaled up: taller letters at 1080p.
            EXPECT_GT(text.tallestLine, tallest720 * 5 / 4);
        }
    }
    // Another page reads differently: the options list.
    OpenMenu options;
    options.menu.choose(2);
    ASSERT_EQ(options.menu.page(), MenuPage::Options);
    Screen screen(1280, 720);
    renderer.draw(options.menu, "", 0.0f, 1280, 720);
    EXPECT_GE(textStats(screen.read()).textLines, 7u);
    renderer.shutDown();
}

// The highlighted rows down one column of the panel, right of the rows' text: runs of warm
// pixels at least a few pixels tall (the line under the title is one pixel). Each run's middle,
// counted from the top of the screen.
std::vector<int> highlightedRows(const Pixels& p, int x) {
    std::vector<int> middles;
    int run = 0;
    for (int y = p.height - 1; y >= -1; --y) { // rows are stored bottom up
        const unsigned char* c = y >= 0 ? &p.rgb[(size_t(y) * p.width + x) * 3] : nullptr;
        if (c != nullptr && c[0] > 40 && c[0] > c[2] + 20) {
            ++run;
            continue;
        }
        if (run >= 6) {
            middles.push_back(p.height - 1 - (y + 1 + run / 2));
        }
        run = 0;
    }
    return middles;
}

TEST_F(MenuFrame, OnlyTheFocusedRowIsHighlightedWhereverThePointerRests) {
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    OpenMenu open;
    open.menu.choose(2); // Options
    open.menu.choose(4); // Graphics: Quality, Shadows, Normal mapping, Reset graphics, Back
    ASSERT_EQ(open.menu.page(), MenuPage::GraphicsOptions);
    const int width = 1280, height = 720;
    const int column = width / 2 + 250; // inside the rows, right of their text
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-1.0f, -1.0f); // no pointer over the window
    Screen screen(width, height);
    for (int i = 0; i < 3; ++i) {
        open.menu.handleKey(GLFW_KEY_DOWN, GLFW_PRESS);
    }
    renderer.draw(open.menu, "", 0.0f, width, height);
    const std::vector<int> third = highlightedRows(screen.read(), column);
    ASSERT_EQ(third.size(), 1u);
    // The pointer moves onto that row, then the keys move the focus two rows up: the row under
    // the resting pointer is not highlighted as well.
    io.MousePos = ImVec2(static_cast<float>(column), static_cast<float>(third[0]));
    renderer.draw(open.menu, "", 0.0f, width, height);
    EXPECT_EQ(open.menu.focus(), 3);
    open.menu.handleKey(GLFW_KEY_UP, GLFW_PRESS);
    open.menu.handleKey(GLFW_KEY_UP, GLFW_PRESS);
    renderer.draw(open.menu, "", 0.0f, width, height);
    renderer.draw(open.menu, "", 0.0f, width, height);
    EXPECT_EQ(open.menu.focus(), 1); // a pointer at rest takes no focus
    const std::vector<int> shown = highlightedRows(screen.read(), column);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LT(shown[0], third[0] - 20); // the focused row, above the pointer's
    // Moving, the pointer takes the focus, and still one row shows it.
    io.MousePos.y += 2.0f;
    renderer.draw(open.menu, "", 0.0f, width, height);
    renderer.draw(open.menu, "", 0.0f, width, height);
    EXPECT_EQ(open.menu.focus(), 3);
    EXPECT_EQ(highlightedRows(screen.read(), column).size(), 1u);
    renderer.shutDown();
}

TEST_F(MenuFrame, EveryPageStaysInsideItsPanelClearOfTheLifeBarAt720pAndBelow) {
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    for (const auto& size : {std::make_pair(1280, 720), std::make_pair(960, 540)}) {
        SCOPED_TRACE(size.second);
        // The longest pages: the controls table and the keys.
        for (int page : {3, 2}) {
            OpenMenu open;
            if (page == 3) {
                open.menu.choose(3); // Controls
                ASSERT_EQ(open.menu.page(), MenuPage::Controls);
            } else {
                open.menu.choose(2); // Options
                open.menu.choose(2); // Keys
                ASSERT_EQ(open.menu.page(), MenuPage::KeyOptions);
            }
            Screen screen(size.first, size.second);
            renderer.draw(open.menu, "", 0.0f, size.first, size.second);
            const Pixels p = screen.read();
            // The bottom 7%, where the life bar hangs, shows only the darkened mine.
            const unsigned char* backdrop = &p.rgb[0];
            size_t covered = 0;
            for (int y = 0; y < p.height * 7 / 100; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    const unsigned char* c = &p.rgb[(size_t(y) * p.width + x) * 3];
                    covered += c[0] != backdrop[0] || c[1] != backdrop[1] || c[2] != backdrop[2];
                }
            }
            EXPECT_EQ(covered, 0u) << (page == 3 ? "controls" : "keys");
        }
    }
    renderer.shutDown();
}

// Every page of the menu, each reached by the rows a player chooses from the first page.
struct PagePath {
    MenuPage page;
    std::vector<int> rows;
};
const PagePath kEveryPage[] = {
    {MenuPage::Pause, {}},
    {MenuPage::ConfirmQuit, {4}},
    {MenuPage::Controls, {3}},
    {MenuPage::Options, {2}},
    {MenuPage::SoundOptions, {2, 0}},
    {MenuPage::ControlOptions, {2, 1}},
    {MenuPage::KeyOptions, {2, 2}},
    {MenuPage::DisplayOptions, {2, 3}},
    {MenuPage::GraphicsOptions, {2, 4}},
    {MenuPage::Accessibility, {2, 5}},
    {MenuPage::AssistOptions, {2, 6}},
};

// Light letters (the caption's white) in the screen's bottom third: the rows from the top of the
// tallest glyph to the bottom of the lowest.
int captionLetterRows(const Pixels& p) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < p.height / 3; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) {
                bottom = bottom < 0 ? y : bottom;
                top = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : top - bottom + 1;
}

TEST_F(MenuFrame, EveryPageFitsOrScrollsInItsPanelAtEachTextSizeAt720pAnd1080p) {
    FrameTimeWindow frames;
    for (uint64_t i = 0; i < 240; ++i) {
        frames.addFrame(i, i % 10 == 9 ? 40.0 : 16.0);
    }
    const FrameTimeTable times = frameTimeTable(frames.summary(), frames.passes());
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    for (const auto& size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        for (int textSize : {100, 200}) {
            float bodyFont = 0.0f;
            for (const PagePath& path : kEveryPage) {
                SCOPED_TRACE(testing::Message() << size.second << "p, text " << textSize
                                                << "%, page " << static_cast<int>(path.page));
                OpenMenu open;
                open.input.options.access.textSize = textSize;
                for (int row : path.rows) {
                    open.menu.choose(row);
                }
                ASSERT_EQ(open.menu.page(), path.page);
                Screen screen(size.first, size.second);
                renderer.draw(open.menu, "", 0.0f, size.first, size.second);
                ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                bodyFont = ImGui::GetFontSize();

                const ImGuiWindow* panel = ImGui::FindWindowByName("##menu");
                ASSERT_NE(panel, nullptr);
                // On the screen whole.
                EXPECT_GE(panel->Pos.x, 0.0f);
                EXPECT_GE(panel->Pos.y, 0.0f);
                EXPECT_LE(panel->Pos.x + panel->Size.x, static_cast<float>(size.first));
                EXPECT_LE(panel->Pos.y + panel->Size.y, static_cast<float>(size.second));
                // Nothing runs off to the side (but for a pixel of the table's rounding); what is
                // taller than the panel scrolls, with a scroll bar to show it.
                EXPECT_LE(panel->ScrollMax.x, 1.0f);
                if (panel->ScrollMax.y > 0.0f) {
                    EXPECT_TRUE(panel->ScrollbarY);
                }
                // Each row's label ends before its value's column begins, and the value fits the
                // rest of the row.
                const float row = panel->ContentRegionRect.GetWidth();
                for (const MenuItem& item : open.menu.items()) {
                    const float label = ImGui::CalcTextSize(item.label.c_str()).x;
                    if (item.kind == ItemKind::Button && item.value.empty()) {
                        EXPECT_LE(label, row) << item.label;
                        continue;
                    }
                    EXPECT_LT(label, row * 0.58f) << item.label;
                    const std::string shown =
                        item.kind == ItemKind::Choice ? "<  " + item.value + "  >" : item.value;
                    EXPECT_LE(ImGui::CalcTextSize(shown.c_str()).x, row * 0.42f) << item.value;
                }
            }
            // The letters are rasterised at the size, not scaled up: 20 px at 720p and 100 %.
            EXPECT_NEAR(bodyFont, size.second / 36.0f * textSize / 100.0f, 0.5f);

            // In play: the hint lines, the frame-time overlay and a caption at the same size, each
            // whole on the screen.
            SCOPED_TRACE(testing::Message() << size.second << "p, text " << textSize << "%, play");
            OpenMenu closed;
            closed.status.frozen = false;
            closed.input.options.access.textSize = textSize;
            Screen screen(size.first, size.second);
            // The first start's notice above the hints, as the game shows them.
            const std::string hint = "Quality set to Low for this machine (Full ran at 0.5 frames "
                                     "a second). Options > Graphics to change.\n" +
                                     hintText(closed.input.options.keys);
            renderer.draw(closed.menu, hint, 1.0f, size.first, size.second, &times,
                          {"[Mother snoring, behind left]"});
            EXPECT_NEAR(ImGui::GetFontSize(), bodyFont, 0.5f);
            for (const char* name : {"##hints", "##frameTimes"}) {
                const ImGuiWindow* window = ImGui::FindWindowByName(name);
                ASSERT_NE(window, nullptr) << name;
                EXPECT_GE(window->Pos.x, 0.0f) << name;
                EXPECT_GE(window->Pos.y, 0.0f) << name;
                EXPECT_LE(window->Pos.x + window->Size.x, static_cast<float>(size.first)) << name;
                EXPECT_LE(window->Pos.y + window->Size.y, static_cast<float>(size.second)) << name;
                EXPECT_LE(window->ScrollMax.x, 1.0f) << name;
                EXPECT_EQ(window->ScrollMax.y, 0.0f) << name;
            }
        }
    }
    renderer.shutDown();
}

TEST_F(MenuFrame, CaptionsAreAtLeast46PixelsAt1080pAndScaleWithTheWindowAndTextSize) {
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    std::map<std::pair<int, int>, int> letters; // by screen height and text size
    for (const auto& size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        for (int textSize : {100, 200}) {
            SCOPED_TRACE(testing::Message() << size.second << "p, text " << textSize << "%");
            OpenMenu closed;
            closed.status.frozen = false;
            closed.input.options.access.textSize = textSize;
            Screen screen(size.first, size.second);
            renderer.draw(closed.menu, "", 0.0f, size.first, size.second, nullptr,
                          {"[Game-over jingle]"});
            const Pixels p = screen.read();
            letters[{size.second, textSize}] = captionLetterRows(p);
            // Clear of the life bar, which hangs in the bottom twelfth.
            size_t covered = 0;
            for (size_t i = 0; i < size_t(p.width) * (p.height / 12) * 3; ++i) {
                covered += p.rgb[i] != 51 ? 1 : 0;
            }
            EXPECT_EQ(covered, 0u);
            // Bottom centre: the line's middle column holds its letters.
            bool middle = false;
            for (int y = 0; y < p.height / 3 && !middle; ++y) {
                for (int x = p.width / 2 - p.width / 20; x < p.width / 2 + p.width / 20; ++x) {
                    const unsigned char* c = &p.rgb[(size_t(y) * p.width + x) * 3];
                    middle = middle || (c[0] > 200 && c[1] > 200 && c[2] > 200);
                }
            }
            EXPECT_TRUE(middle);
        }
    }
    // The brackets reach from the font's ascent to below its baseline: at 46 px they span more
    // than 40 rows.
    const int at1080 = letters[{1080, 100}];
    const int at720 = letters[{720, 100}];
    EXPECT_GE(at1080, 40);
    EXPECT_NEAR(at720, at1080 * 2 / 3, 2);
    EXPECT_NEAR(letters[std::make_pair(1080, 200)], at1080 * 2, 3);
    EXPECT_NEAR(letters[std::make_pair(720, 200)], at720 * 2, 3);
    renderer.shutDown();
}

TEST_F(MenuFrame, TheCaptionsBackingIsAsDarkAsThePlayerChose) {
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    std::vector<int> behind; // the backing's red over the mid-grey screen, per opacity
    for (float backing : {0.0f, 0.5f, 1.0f}) {
        OpenMenu closed;
        closed.status.frozen = false;
        closed.input.options.access.captions = true;
        closed.input.options.access.captionBacking = backing;
        Screen screen(1280, 720);
        renderer.draw(closed.menu, "", 0.0f, 1280, 720, nullptr, {"[Hit]"});
        const Pixels p = screen.read();
        // The darkest pixel under the line is the band's (the letters' edges only lighten it).
        int darkest = 255;
        for (size_t i = 0; i < size_t(p.width) * (p.height / 3) * 3; i += 3) {
            darkest = std::min(darkest, static_cast<int>(p.rgb[i]));
        }
        behind.push_back(darkest);
    }
    EXPECT_EQ(behind[0], 51); // the screen's own grey
    EXPECT_NEAR(behind[1], 25, 2);
    EXPECT_EQ(behind[2], 0);
    renderer.shutDown();
}

TEST_F(MenuFrame, WithTheMenuClosedTheGamesFramesStayAsTheyWereBeforeTheMenu) {
    const Pixels reference = pausedSpawnReference();
    ASSERT_EQ(reference.width, kWindowWidth) << "tests/data/frames/paused-spawn-320x180.png";
    GameHarness h(kWindowWidth, kWindowHeight);
    settleAndPause(h);
    h.frame(true);
    const Pixels first = readWindow();
    EXPECT_EQ(differingPixels(first, reference), 0u);

    // A closed menu and no hints: nothing drawn.
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    OpenMenu closed;
    closed.status.frozen = false;
    renderer.draw(closed.menu, "hint", 0.0f, kWindowWidth, kWindowHeight);
    EXPECT_EQ(differingPixels(readWindow(), first), 0u);

    // The menu drawn over a frame changes it, and leaves nothing behind in the next one.
    OpenMenu open;
    renderer.draw(open.menu, "", 0.0f, kWindowWidth, kWindowHeight);
    EXPECT_GT(differingPixels(readWindow(), first), size_t(kWindowWidth * kWindowHeight / 4));
    h.frame(true);
    EXPECT_EQ(differingPixels(readWindow(), first), 0u);
    renderer.shutDown();
}

TEST_F(MenuFrame, TheHintLineShowsOnlyWhileItIsWanted) {
    GameHarness h(kWindowWidth, kWindowHeight);
    settleAndPause(h);
    h.frame(true);
    const Pixels frame = readWindow();
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    OpenMenu closed;
    closed.status.frozen = false;
    renderer.draw(closed.menu, "W A S D: walk", 1.0f, kWindowWidth, kWindowHeight);
    const size_t changed = differingPixels(readWindow(), frame);
    EXPECT_GT(changed, 200u);
    EXPECT_LT(changed, size_t(kWindowWidth * kWindowHeight / 6)); // a small line, not a panel
    renderer.shutDown();
}

TEST_F(MenuFrame, ThePictureFollowsTheWindowsDrawableSize) {
    // Drawn at a size of the window's other than the settings' (here 4:3 inside a 16:9
    // setting), the frame is the one a game started at that size draws: the scene, the bloom
    // targets and the projection's aspect all follow.
    constexpr int kWidth = 240;
    constexpr int kHeight = 180;
    Pixels resized;
    {
        GameHarness h(kWindowWidth, kWindowHeight);
        settleAndPause(h);
        h.frame(true);
        // What the window's framebuffer-size callback records.
        h.game->input.framebufferWidth = kWidth;
        h.game->input.framebufferHeight = kHeight;
        CaptureStdout capture;
        h.frame(true);
        EXPECT_EQ(capture.text(), ""); // no incomplete framebuffer
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(h.level->bloom.targetWidth, kWidth);
        EXPECT_EQ(h.level->bloom.targetHeight, kHeight);
        resized = readWindow(kWidth, kHeight);

        // A minimised window reports 0 x 0: the targets keep their size.
        h.game->input.framebufferWidth = 0;
        h.game->input.framebufferHeight = 0;
        h.frame(true);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(h.level->bloom.targetWidth, kWidth);
    }
    GameHarness started(kWidth, kHeight);
    settleAndPause(started);
    started.frame(true);
    const Pixels expected = readWindow(kWidth, kHeight);
    EXPECT_EQ(differingPixels(resized, expected), 0u);
    // And it is a picture, corner to corner: the top row and the right-hand column are scene,
    // not one flat clear colour.
    const std::pair<size_t, size_t> edges = edgeColours(resized);
    EXPECT_GT(edges.first, 10u);
    EXPECT_GT(edges.second, 10u);
}

} // namespace

namespace {

// Light text pixels inside the rectangle [x0, x1) x [y0, y1), y counted from the top.
size_t lightPixelsIn(const Pixels& p, int x0, int x1, int y0, int y1) {
    size_t count = 0;
    for (int y = y0; y < y1; ++y) {
        const int row = p.height - 1 - y;
        for (int x = x0; x < x1; ++x) {
            const unsigned char* c = &p.rgb[(size_t(row) * p.width + x) * 3];
            count += c[0] > 150 && c[1] > 120 ? 1 : 0;
        }
    }
    return count;
}

// Rows from the top that hold light text in the right-hand third, counted as runs of rows.
size_t textLinesTopRight(const Pixels& p, int* tallest) {
    size_t lines = 0;
    int run = 0;
    *tallest = 0;
    for (int y = 0; y < p.height / 2; ++y) {
        const bool light = lightPixelsIn(p, p.width * 2 / 3, p.width, y, y + 1) > 0;
        lines += light && run == 0 ? 1 : 0;
        run = light ? run + 1 : 0;
        *tallest = std::max(*tallest, run);
    }
    return lines;
}

TEST_F(MenuFrame, TheFrameTimeOverlayIsReadableInItsCornerAt720pAnd1080p) {
    FrameTimeWindow window;
    for (uint64_t i = 0; i < 200; ++i) {
        window.addFrame(i, i % 10 == 9 ? 40.0 : 16.0);
    }
    PassSample passes;
    passes.frame = 150;
    passes.ms = {3.2, 8.4, 1.7, 0.3, 0.1};
    passes.measured = {true, true, true, true, true};
    window.addPasses(passes);
    for (uint64_t i = 200; i < 240; ++i) {
        window.addFrame(i, 16.0);
    }
    const FrameTimeTable table = frameTimeTable(window.summary(), window.passes());
    ASSERT_EQ(table.rows[0][3], "3.20 ms");

    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    int tallest720 = 0;
    for (const auto& size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        SCOPED_TRACE(size.second);
        OpenMenu closed;
        closed.status.frozen = false;
        Screen screen(size.first, size.second);
        // Drawn once, over a game with no menu and no hint.
        renderer.draw(closed.menu, "", 0.0f, size.first, size.second, &table);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const Pixels p = screen.read();
        int tallest = 0;
        // The title and the five rows of figures, one above the other.
        EXPECT_GE(textLinesTopRight(p, &tallest), 6u);
        EXPECT_GT(lightPixelsIn(p, p.width * 2 / 3, p.width, 0, p.height / 2), 1500u);
        // Only the corner: the rest of the picture is the game's.
        EXPECT_EQ(lightPixelsIn(p, 0, p.width / 3, 0, p.height), 0u);
        EXPECT_EQ(lightPixelsIn(p, 0, p.width, p.height / 2, p.height), 0u);
        if (size.second == 720) {
            tallest720 = tallest;
            EXPECT_GE(tallest, 11); // letters a player reads at a glance, not a debug font
        } else {
            EXPECT_GT(tallest, tallest720 * 5 / 4);
        }
    }
    renderer.shutDown();
}

TEST_F(MenuFrame, TimingThePassesLeavesTheFrameAsItWas) {
    GameHarness h(kWindowWidth, kWindowHeight);
    settleAndPause(h);
    h.frame(true);
    const Pixels untimed = readWindow();
    PassTimer timer;
    timer.create();
    timer.beginFrame(0);
    h.clockSeconds += HeadlessGame::kStep;
    h.game->frame(*h.level, h.keys,
                  FrameOptions{true, HeadlessGame::kStep, h.clockSeconds, nullptr, &timer});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(differingPixels(readWindow(), untimed), 0u);
    std::vector<PassSample> samples;
    timer.collect(samples, true);
    ASSERT_EQ(samples.size(), 1u);
    // The frame's own four passes; the HUD is timed where the game draws it, after the frame.
    for (RenderPass pass :
         {RenderPass::Shadow, RenderPass::Scene, RenderPass::Blur, RenderPass::Composite}) {
        SCOPED_TRACE(kRenderPassNames[size_t(pass)]);
        EXPECT_TRUE(samples[0].measured[size_t(pass)]);
        EXPECT_GE(samples[0].ms[size_t(pass)], 0.0);
    }
    EXPECT_FALSE(samples[0].measured[size_t(RenderPass::Hud)]);
    EXPECT_GT(samples[0].ms[size_t(RenderPass::Scene)], 0.0); // the lit level is real work
    timer.destroy();
}

} // namespace
