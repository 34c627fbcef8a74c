#include "app/menu/MenuRenderer.h"

#include "app/demo/FrameTimeWindow.h"
#include "app/input/KeyBindings.h"
#include "app/menu/GameMenu.h"
#include "app/options/AccessibilityOptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <ostream>

namespace {
// DejaVu Sans is about 740 KB; a font file many times that is not the one we want.
constexpr uintmax_t kMaxFontBytes = 8u * 1024u * 1024u;

ImVec4 rgb(int r, int g, int b, float a = 1.0f) {
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

constexpr float kPanelHeightShare = 0.84f; // of the screen, centred
constexpr double kDejaVuLineEm = 1.164;    // ascent to descent over the em square

const ImVec4 kAmber = rgb(240, 176, 88);
const ImVec4 kDimText = rgb(176, 150, 120);

// Lamp light on dark rock and timber: near-black brown panels, amber highlights, warm text.
void styleForTheMine(float scale) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 6.0f;
    style.FrameRounding = 4.0f;
    style.GrabRounding = 4.0f;
    style.WindowBorderSize = 1.0f;
    style.FrameBorderSize = 0.0f;
    style.WindowPadding = ImVec2(18.0f, 14.0f);
    style.ItemSpacing = ImVec2(10.0f, 6.0f);
    style.FramePadding = ImVec2(8.0f, 4.0f);
    style.GrabMinSize = 14.0f;
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = rgb(242, 226, 204);
    c[ImGuiCol_TextDisabled] = kDimText;
    c[ImGuiCol_WindowBg] = rgb(28, 20, 14, 0.94f);
    c[ImGuiCol_PopupBg] = rgb(28, 20, 14, 0.96f);
    c[ImGuiCol_Border] = rgb(120, 82, 44, 0.8f);
    c[ImGuiCol_FrameBg] = rgb(58, 40, 26);
    c[ImGuiCol_FrameBgHovered] = rgb(84, 58, 34);
    c[ImGuiCol_FrameBgActive] = rgb(104, 70, 38);
    c[ImGuiCol_SliderGrab] = rgb(214, 146, 62);
    c[ImGuiCol_SliderGrabActive] = kAmber;
    c[ImGuiCol_Button] = rgb(70, 48, 30);
    c[ImGuiCol_ButtonHovered] = rgb(112, 74, 38);
    c[ImGuiCol_ButtonActive] = rgb(150, 98, 46);
    c[ImGuiCol_Header] = rgb(150, 96, 40, 0.55f);
    c[ImGuiCol_HeaderHovered] = rgb(150, 96, 40, 0.15f);
    c[ImGuiCol_HeaderActive] = rgb(180, 116, 48, 0.7f);
    c[ImGuiCol_Separator] = rgb(120, 82, 44, 0.6f);
    c[ImGuiCol_TableHeaderBg] = rgb(58, 40, 26);
    c[ImGuiCol_TableRowBgAlt] = rgb(255, 220, 170, 0.04f);
    c[ImGuiCol_TableBorderStrong] = rgb(120, 82, 44, 0.6f);
    c[ImGuiCol_TableBorderLight] = rgb(90, 62, 36, 0.5f);
    c[ImGuiCol_NavHighlight] = kAmber;
    style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
}

bool readFont(const std::string& path, std::vector<unsigned char>& data, std::ostream& out) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error || size == 0 || size > kMaxFontBytes) {
        out << "WARNING: " << path << " not found! The menu uses a plain font instead."
            << std::endl;
        return false;
    }
    data.resize(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!in) {
        out << "WARNING: " << path << " could not be read! The menu uses a plain font instead."
            << std::endl;
        data.clear();
        return false;
    }
    return true;
}

// The value column of a row: what it reads, and the slider or switch to change it.
bool drawValue(GameMenu& menu, int index, const MenuItem& item, float width, bool interactive) {
    ImGui::SetNextItemWidth(width);
    switch (item.kind) {
    case ItemKind::Slider: {
        float value = item.slider;
        std::string format; // the text is shown as the slider's printf format
        for (char c : item.value) {
            format += c == '%' ? "%%" : std::string(1, c);
        }
        if (ImGui::SliderFloat("##value", &value, item.low, item.high, format.c_str(),
                               ImGuiSliderFlags_AlwaysClamp) &&
            interactive) {
            menu.setFocus(index);
            menu.setSlider(index, value);
            return true;
        }
        return false;
    }
    case ItemKind::Toggle:
        ImGui::TextColored(item.on ? kAmber : kDimText, "%s", item.value.c_str());
        return false;
    case ItemKind::Choice:
        ImGui::TextColored(kAmber, "<  %s  >", item.value.c_str());
        return false;
    case ItemKind::Key:
        ImGui::TextColored(kAmber, "[ %s ]", item.value.c_str());
        return false;
    case ItemKind::Button:
        if (!item.value.empty()) {
            ImGui::TextColored(kAmber, "%s", item.value.c_str());
        }
        return false;
    }
    return false;
}

// At most `maxHeight` tall: a longer table scrolls inside the panel, its header row in place.
void drawControlsTable(const KeyBindings& keys, bool escapeOpensMenu, float maxHeight,
                       int scrollRow, int& lastScrollRow) {
    const std::vector<ControlsRow> rows = controlsTable(keys, escapeOpensMenu);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowHeight = ImGui::GetTextLineHeight() + style.CellPadding.y * 2.0f;
    const float height =
        std::min(maxHeight, rowHeight * static_cast<float>(rows.size() + 1) + style.ItemSpacing.y);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                  ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("controls", 3, flags, ImVec2(0.0f, height))) {
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    if (scrollRow != lastScrollRow) { // the keys or the pad scrolled; the wheel scrolls alone
        ImGui::SetScrollY(rowHeight * static_cast<float>(scrollRow));
        lastScrollRow = scrollRow;
    }
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 2.2f);
    ImGui::TableSetupColumn("Keyboard and mouse", ImGuiTableColumnFlags_WidthStretch, 1.3f);
    ImGui::TableSetupColumn("Gamepad", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (const ControlsRow& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        if (row.heading) {
            ImGui::TextColored(kDimText, "%s", row.action.c_str());
            continue;
        }
        ImGui::TextUnformatted(row.action.c_str());
        ImGui::TableNextColumn();
        ImGui::TextColored(kAmber, "%s", row.keyboard.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.pad.c_str());
    }
    ImGui::EndTable();
}
// A panel over the play screen that fits its text and never takes the mouse or the focus; ended
// with endOverlayPanel.
void beginOverlayPanel(const char* id, const ImVec2& at, const ImVec2& pivot, float backing,
                       const ImVec2& padding) {
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowBgAlpha(backing);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
}

void endOverlayPanel() {
    ImGui::End();
    ImGui::PopStyleVar();
}

// Small and out of the way of the hint line (top centre), the frame times (top right) and the
// life bar (bottom), on a backing of its own so it reads on any part of the mine.
void drawCornerMark(const std::string& mark, float em) {
    beginOverlayPanel("##cornerMark", ImVec2(em * 0.5f, em * 0.5f), ImVec2(0.0f, 0.0f), 0.6f,
                      ImVec2(em * 0.5f, em * 0.25f));
    ImGui::TextUnformatted(mark.c_str());
    endOverlayPanel();
}

// In the top right-hand corner below the hint line, over the game and the menu alike, never
// taking the mouse. Where large text leaves no room below the hints, it moves up over them rather
// than off the screen; `height` is its height as last drawn.
void drawFrameTimes(const FrameTimeTable& table, const ImVec2& screen, float top, float em,
                    float& height) {
    const float fits = std::max(em * 0.5f, screen.y - height - em * 0.5f);
    beginOverlayPanel("##frameTimes", ImVec2(screen.x - em * 0.5f, std::min(top, fits)),
                      ImVec2(1.0f, 0.0f), 0.75f, ImVec2(em * 0.6f, em * 0.4f));
    ImGui::TextColored(kAmber, "%s", table.title.c_str());
    if (ImGui::BeginTable("frameTimes", 4, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("frame");
        ImGui::TableSetupColumn("frame ms");
        ImGui::TableSetupColumn("GPU pass");
        ImGui::TableSetupColumn("pass ms");
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(kDimText, "frame");
        ImGui::TableNextColumn();
        ImGui::TableNextColumn();
        ImGui::TextColored(kDimText, "GPU pass");
        for (const auto& row : table.rows) {
            ImGui::TableNextRow();
            for (size_t i = 0; i < row.size(); ++i) {
                ImGui::TableNextColumn();
                if (i % 2 == 0) {
                    ImGui::TextColored(kDimText, "%s", row[i].c_str());
                } else {
                    ImGui::TextUnformatted(row[i].c_str());
                }
            }
        }
        ImGui::EndTable();
    }
    height = ImGui::GetWindowSize().y;
    endOverlayPanel();
}

// Bottom centre, newest line lowest, each on its own dark band. Drawn straight into the
// foreground list, so a caption shows whole in the frame it starts.
void drawCaptions(const std::vector<std::string>& lines, ImFont* font, const ImVec2& screen,
                  float backing) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float size = font->FontSize;
    const float padX = size * 0.4f;
    const float padY = size * 0.12f;
    const float gap = size * 0.15f;
    const ImU32 band = IM_COL32(0, 0, 0, static_cast<int>(std::lround(backing * 255.0f)));
    // Above the life bar, which hangs in the bottom twelfth of the view.
    float bottom = screen.y * 0.9f;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const ImVec2 text = font->CalcTextSizeA(size, screen.x, 0.0f, line->c_str());
        const ImVec2 at(std::round((screen.x - text.x) * 0.5f), std::round(bottom - padY - text.y));
        list->AddRectFilled(ImVec2(at.x - padX, at.y - padY),
                            ImVec2(at.x + text.x + padX, at.y + text.y + padY), band, size * 0.15f);
        list->AddText(font, size, at, IM_COL32(255, 255, 255, 255), line->c_str());
        bottom = at.y - padY - gap;
    }
}
} // namespace

MenuRenderer::~MenuRenderer() {
    shutDown();
}

void MenuRenderer::init(GLFWwindow* window, std::ostream& out, const std::string& fontPath) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The game writes no file but the player's settings: no layout or log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The menu's own keys and pad handling navigate; the game sets the cursor mode itself.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    window_ = window;
    if (window_ != nullptr) {
        ImGui_ImplGlfw_InitForOpenGL(window_, false);
    }
    ImGui_ImplOpenGL3_Init("#version 330 core");
    readFont(fontPath, fontData_, out);
    ready_ = true;
}

void MenuRenderer::shutDown() {
    if (!ready_) {
        return;
    }
    ImGui_ImplOpenGL3_Shutdown();
    if (window_ != nullptr) {
        ImGui_ImplGlfw_Shutdown();
    }
    ImGui::DestroyContext();
    ready_ = false;
    fontPixels_ = 0;
    captionPixels_ = 0;
}

void menuMouseButton(int button, int action, int mods) {
    // The back end keeps the window it was set up for; without a context there is no menu yet.
    if (ImGui::GetCurrentContext() != nullptr &&
        ImGui::GetIO().BackendPlatformUserData != nullptr) {
        ImGui_ImplGlfw_MouseButtonCallback(nullptr, button, action, mods);
    }
}

bool MenuRenderer::fitFont(int height, int textSize) {
    // About 36 lines of text fill the window's height: 20 px at 720p, 30 px at 1080p, times the
    // player's text size. The letters are rasterised at that size, not scaled up blurred.
    const double share = std::clamp(textSize, 100, 200) / 100.0;
    const int pixels = std::clamp(static_cast<int>(std::lround(height / 36.0 * share)), 13, 128);
    // Captions: a 46 px font at 1080p, the size the guidelines ask for, in proportion on other
    // screens. The library sizes a font by its whole line, which for DejaVu Sans is 1.164 em.
    const int captionPixels = std::clamp(
        static_cast<int>(std::lround(height * 46.0 / 1080.0 * kDejaVuLineEm * share)), 16, 240);
    if (pixels == fontPixels_ && captionPixels == captionPixels_) {
        return false;
    }
    fontPixels_ = pixels;
    captionPixels_ = captionPixels;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    if (fontData_.empty()) {
        ImFontConfig config;
        config.SizePixels = static_cast<float>(pixels);
        io.Fonts->AddFontDefault(&config);
        titleFont_ = io.Fonts->AddFontDefault(&config);
        config.SizePixels = static_cast<float>(captionPixels);
        captionFont_ = io.Fonts->AddFontDefault(&config);
    } else {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.OversampleH = 2;
        config.PixelSnapH = true;
        void* data = fontData_.data();
        const int size = static_cast<int>(fontData_.size());
        io.Fonts->AddFontFromMemoryTTF(data, size, static_cast<float>(pixels), &config);
        titleFont_ =
            io.Fonts->AddFontFromMemoryTTF(data, size, std::round(pixels * 1.45f), &config);
        captionFont_ =
            io.Fonts->AddFontFromMemoryTTF(data, size, static_cast<float>(captionPixels), &config);
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    styleForTheMine(pixels / 16.0f);
    return true;
}

void MenuRenderer::draw(GameMenu& menu, const std::string& hint, float hintOpacity, int width,
                        int height, const FrameTimeTable* frameTimes,
                        const std::vector<std::string>& captions) {
    const bool open = menu.isOpen();
    if (!ready_ || width <= 0 || height <= 0 ||
        (!open && hintOpacity <= 0.0f && frameTimes == nullptr && captions.empty() &&
         cornerMark.empty())) {
        shown_ = -1;
        return;
    }
    const bool refitted = fitFont(height, menu.accessibility().textSize);
    // A panel that fits its contents is measured in the first frame it appears and shown from the
    // next, and a page that turns out taller than the panel narrows its rows for the scroll bar
    // only in the frame after that: lay a new page (or one in a new font size) out twice unseen,
    // so the frame that shows it is complete and nothing runs under the scroll bar.
    const int shown = open ? static_cast<int>(menu.page()) : hintOpacity > 0.0f ? 1000 : 1001;
    if (shown != shown_ || refitted) {
        shown_ = shown;
        lastFocus_ = -1;
        lastControlsScroll_ = -1;
        for (int pass = 0; pass < 2; ++pass) {
            layOut(menu, hint, hintOpacity, width, height, frameTimes, captions, false);
            ImGui::EndFrame();
        }
    }
    layOut(menu, hint, hintOpacity, width, height, frameTimes, captions, true);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void MenuRenderer::layOut(GameMenu& menu, const std::string& hint, float hintOpacity, int width,
                          int height, const FrameTimeTable* frameTimes,
                          const std::vector<std::string>& captions, bool interactive) {
    const bool open = menu.isOpen();
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (window_ != nullptr) {
        ImGui_ImplGlfw_NewFrame();
    } else {
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    const ImVec2 screen = io.DisplaySize;
    const float em = ImGui::GetFontSize();
    float hintBottom = 0.0f; // the frame times go below the hints, however many lines they take

    if (open) {
        // The paused mine stays visible, darkened behind the panel.
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), screen,
                                                      IM_COL32(12, 8, 4, 150));
        const bool wide = menu.page() == MenuPage::Controls || menu.page() == MenuPage::KeyOptions;
        const float panelWidth = std::min(screen.x * 0.94f, em * (wide ? 40.0f : 28.0f));
        ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.5f));
        // Tall pages stop short of the life bar at the bottom, and scroll.
        const float panelHeight = screen.y * kPanelHeightShare;
        ImGui::SetNextWindowSizeConstraints(ImVec2(panelWidth, 0.0f),
                                            ImVec2(panelWidth, panelHeight));
        // A page taller than the panel (the keys at 720p) scrolls inside it, with a scroll bar.
        ImGui::Begin("##menu", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PushFont(static_cast<ImFont*>(titleFont_));
        ImGui::TextColored(kAmber, "%s", menu.title());
        ImGui::PopFont();
        ImGui::Separator();
        ImGui::Spacing();

        if (menu.page() == MenuPage::Controls) {
            // Leaves room in the panel for the title, Back and the help line below it.
            drawControlsTable(menu.keys(), menu.escapeOpensMenu(), panelHeight - em * 9.0f,
                              menu.controlsScroll(), lastControlsScroll_);
            ImGui::Spacing();
        }

        const std::vector<MenuItem> items = menu.items();
        const float valueX = ImGui::GetContentRegionAvail().x * 0.58f;
        const float valueWidth = ImGui::GetContentRegionAvail().x - valueX;
        bool acted = false;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const MenuItem& item = items[static_cast<size_t>(i)];
            ImGui::PushID(i);
            // One row is highlighted, the focus: the pointer takes it only by moving.
            const bool focused = i == menu.focus();
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered,
                                  focused ? ImGui::GetStyleColorVec4(ImGuiCol_Header)
                                          : ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
            const bool clicked = ImGui::Selectable(item.label.c_str(), focused,
                                                   ImGuiSelectableFlags_AllowItemOverlap);
            ImGui::PopStyleColor();
            // A long page scrolls to keep the row the keys or the pad moved to in sight.
            if (i == menu.focus() && interactive && i != lastFocus_) {
                ImGui::SetScrollHereY(0.5f);
                lastFocus_ = i;
            }
            if (interactive && ImGui::IsItemHovered() &&
                (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
                menu.setFocus(i);
            }
            if (item.kind != ItemKind::Button || !item.value.empty()) {
                ImGui::SameLine(valueX);
                acted = drawValue(menu, i, item, valueWidth, interactive) || acted;
            }
            if (interactive && clicked && !acted) {
                if (item.kind == ItemKind::Choice) {
                    menu.turn(i, 1);
                } else if (item.kind != ItemKind::Slider) {
                    menu.choose(i);
                }
                acted = true;
            }
            ImGui::PopID();
            if (acted && item.kind != ItemKind::Slider) {
                break; // the page may have changed under the rest of the rows
            }
        }
        if (!menu.message().empty()) {
            ImGui::Spacing();
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextColored(kAmber, "%s", menu.message().c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::Spacing();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(kDimText, "Up / Down: choose   Left / Right: change   Enter: select   "
                                     "Backspace: back   (pad: D-pad, A, B)");
        ImGui::PopTextWrapPos();
        ImGui::End();
    } else if (hintOpacity > 0.0f) {
        // At the top, clear of the life bar.
        ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, em * 0.8f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.0f));
        ImGui::SetNextWindowBgAlpha(0.6f * hintOpacity);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, hintOpacity);
        ImGui::Begin("##hints", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
        // A narrow screen (4:3 at 768 lines) wraps the longer line rather than losing its end.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + screen.x * 0.9f);
        ImGui::TextUnformatted(hint.c_str());
        ImGui::PopTextWrapPos();
        hintBottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
        ImGui::End();
        ImGui::PopStyleVar();
    }
    if (frameTimes != nullptr) {
        drawFrameTimes(*frameTimes, screen, std::max(em * 3.2f, hintBottom + em * 0.4f), em,
                       frameTimesHeight_);
    }
    if (!open && !captions.empty()) {
        drawCaptions(captions, static_cast<ImFont*>(captionFont_), screen,
                     menu.accessibility().captionBacking);
    }
    if (!open && !cornerMark.empty()) {
        drawCornerMark(cornerMark, em);
    }
}
