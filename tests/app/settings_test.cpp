#include "app/Settings.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

struct SettingsCase {
    const char* name;
    const char* file; // nullptr: no file at all
    Settings expected;
    const char* warnings = ""; // what loading prints for a file that exists
};

Settings with(void (*change)(Settings&)) {
    Settings s;
    change(s);
    return s;
}

class SettingsTable : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTable, ReadsKeysOrFallsBackToDefaults) {
    const SettingsCase& c = GetParam();
    ScratchDir dir;
    const std::string path =
        c.file != nullptr ? dir.write("settings.ini", c.file) : dir.path() + "/settings.ini";
    std::ostringstream out;
    const Settings s = loadSettings(path, out);
    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(s.normalMap, c.expected.normalMap);
    EXPECT_EQ(s.shadow, c.expected.shadow);
    EXPECT_EQ(s.refreshRate, c.expected.refreshRate);
    EXPECT_EQ(s.brightness, c.expected.brightness);
    if (c.file == nullptr) {
        EXPECT_EQ(out.str(), "WARNING: " + path + " not found! Using defaults instead.\n");
    } else {
        EXPECT_EQ(out.str(), c.warnings);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTable,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, Settings{}},
        SettingsCase{"HexWidth", "[window]\nwidth = 0x500\n",
                     with([](Settings& s) { s.width = 1280; })},
        SettingsCase{"OctalHeight", "[window]\nheight = 0100\n",
                     with([](Settings& s) { s.height = 64; })},
        SettingsCase{"NormalMapOff", "[shader]\nnormalMap = off\n",
                     with([](Settings& s) { s.normalMap = false; })},
        SettingsCase{"UnknownBooleanKeepsDefault", "[shader]\nnormalMap = maybe\nshadow = NO\n",
                     with([](Settings& s) { s.shadow = false; })},
        SettingsCase{"FloatBrightness", "[shader]\nbrightness = 0.5\n",
                     with([](Settings& s) { s.brightness = glm::vec3(0.5f); })},
        SettingsCase{"NotANumberKeepsDefault",
                     "[shader]\nbrightness = bright\n[window]\nwidth=wide\n", Settings{}},
        SettingsCase{"UpperCaseNames",
                     "[WINDOW]\nWIDTH = 800\nFullScreen = yes\n[glfw]\nREFRESH_RATE = 60\n",
                     with([](Settings& s) {
                         s.width = 800;
                         s.fullscreen = true;
                         s.refreshRate = 60;
                     })},
        SettingsCase{"NegativeWidthFallsBack", "[window]\nwidth = -5\n", Settings{},
                     "WARNING: [window] width = -5 cannot be used! Using 1600 instead.\n"},
        SettingsCase{"ZeroSizeFallsBack", "[window]\nwidth = 0\nheight = 0x0\n", Settings{},
                     "WARNING: [window] width = 0 cannot be used! Using 1600 instead.\n"
                     "WARNING: [window] height = 0x0 cannot be used! Using 900 instead.\n"},
        SettingsCase{"LargestSizeStays", "[window]\nwidth = 8192\nheight = 8192\n",
                     with([](Settings& s) { s.width = s.height = 8192; })},
        SettingsCase{"SizePastWhatGlRendersIntoFallsBack",
                     "[window]\nwidth = 100000\nheight=8193\n", Settings{},
                     "WARNING: [window] width = 100000 cannot be used! Using 1600 instead.\n"
                     "WARNING: [window] height = 8193 cannot be used! Using 900 instead.\n"},
        SettingsCase{"SizeBeyondIntFallsBack", "[window]\nheight = 4294968196\n", Settings{},
                     "WARNING: [window] height = 4294968196 cannot be used! Using 900 instead.\n"},
        SettingsCase{"NanBrightnessFallsBack", "[shader]\nbrightness = nan\n", Settings{},
                     "WARNING: [shader] brightness = nan cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"InfiniteBrightnessFallsBack", "[shader]\nbrightness = -INF\n", Settings{},
                     "WARNING: [shader] brightness = -INF cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"OverflowingBrightnessFallsBack", "[shader]\nbrightness = 1e39\n", Settings{},
                     "WARNING: [shader] brightness = 1e39 cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"NegativeBrightnessFallsBack", "[shader]\nbrightness = -1\n", Settings{},
                     "WARNING: [shader] brightness = -1 cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"ZeroBrightnessIsDark", "[shader]\nbrightness = 0\n",
                     with([](Settings& s) { s.brightness = glm::vec3(0.0f); })},
        SettingsCase{"NegativeRefreshRateFallsBack", "[GLFW]\nrefresh_rate = -60\n", Settings{},
                     "WARNING: [GLFW] refresh_rate = -60 cannot be used! Using 0 instead.\n"},
        SettingsCase{
            "UsableValuesBesideBadOnesStay",
            "[window]\nwidth = 800\nheight = -1\n[shader]\nbrightness = nan\nshadow = off\n",
            with([](Settings& s) {
                s.width = 800;
                s.shadow = false;
            }),
            "WARNING: [window] height = -1 cannot be used! Using 900 instead.\n"
            "WARNING: [shader] brightness = nan cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"SyntaxErrorKeepsWhatParsed", "[window]\nheight = 700\nthis line is junk\n",
                     with([](Settings& s) { s.height = 700; })}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(Settings, ShippedFileHoldsTheDefaults) {
    std::ostringstream out;
    const Settings s = loadSettings(sourcePath(kSettingsPath), out);
    EXPECT_EQ(out.str(), "");
    const Settings d;
    EXPECT_EQ(s.width, d.width);
    EXPECT_EQ(s.height, d.height);
    EXPECT_EQ(s.fullscreen, d.fullscreen);
    EXPECT_EQ(s.normalMap, d.normalMap);
    EXPECT_EQ(s.shadow, d.shadow);
    EXPECT_EQ(s.refreshRate, d.refreshRate);
    EXPECT_EQ(s.brightness, d.brightness);
}

} // namespace
