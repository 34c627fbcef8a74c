/*
 * Runs loadSettings on a table of INI texts and checks each field of the result, plus the exact
 * warning text it writes to the stream. Each case builds its expected Settings by changing only
 * the fields it names on a default-constructed one, so every other field must still match the
 * default. A second test checks that a FIFO, a device link, a directory, a 5 MiB file and a file
 * holding a NUL byte each give one warning line and the default size. The last test checks that
 * the shipped settings file loads silently and matches a default-constructed Settings.
 */
#include "app/options/Settings.h"
#include "support/TestUtil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// One table row; its name also becomes the generated test name through the name lambda at the end
// of the instantiation, so names must be unique and use only letters, digits and underscores.
struct SettingsCase {
    const char* name;
    const char* file; // nullptr: no file at all
    Settings expected;
    // The empty default means the case expects loading to print nothing at all.
    const char* warnings = ""; // what loading prints for a file that exists
};

// Only captureless lambdas convert to this function pointer, which is why every table lambda sets
// constants instead of capturing them.
Settings with(void (*change)(Settings&)) {
    Settings s;
    change(s);
    return s;
}

class SettingsTable : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTable, ReadsKeysOrFallsBackToDefaults) {
    const SettingsCase& c = GetParam();
    ScratchDir dir;
    // With no file text, the path names a file that was never written in the scratch folder, so
    // the loader meets a missing file.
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

// Worked numbers: 0x500 is 5 × 256 = 1280 and 0400 is 4 × 64 = 256. 4294968196 is 2^32 + 900, so a
// 32-bit wrap would silently land on the default 900, but a warning is expected instead. 1e39 is
// above the largest float, about 3.4e38. Text that is not a number, and unknown words such as
// "maybe", keep the default with no warning, while numbers out of range warn.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTable,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, Settings{}},
        SettingsCase{"HexWidth", "[window]\nwidth = 0x500\n",
                     with([](Settings& s) { s.width = 1280; })},
        SettingsCase{"OctalHeight", "[window]\nheight = 0400\n",
                     with([](Settings& s) { s.height = 256; })},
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
                         // Section and key names match in any case, and "yes" reads as true.
                         s.width = 800;
                         s.fullscreen = true;
                         s.refreshRate = 60;
                     })},
        SettingsCase{"NegativeWidthFallsBack", "[window]\nwidth = -5\n", Settings{},
                     "WARNING: [window] width = -5 cannot be used! Using 1600 instead.\n"},
        SettingsCase{"ZeroSizeFallsBack", "[window]\nwidth = 0\nheight = 0x0\n", Settings{},
                     "WARNING: [window] width = 0 cannot be used! Using 1600 instead.\n"
                     "WARNING: [window] height = 0x0 cannot be used! Using 900 instead.\n"},
        SettingsCase{"SizeTooSmallToPlayInFallsBack", "[window]\nwidth = 3\nheight = 179\n",
                     Settings{},
                     "WARNING: [window] width = 3 cannot be used! Using 1600 instead.\n"
                     "WARNING: [window] height = 179 cannot be used! Using 900 instead.\n"},
        SettingsCase{"SmallestSizeStays", "[window]\nwidth = 320\nheight = 180\n",
                     with([](Settings& s) {
                         // 320 × 180 is the smallest size kept; 3 and 179 fall back. At the top
                         // end 8192 stays and 8193 falls back.
                         s.width = 320;
                         s.height = 180;
                     })},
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
                // One file can mix good and bad values: the good ones are kept and each bad one
                // gets its own warning, in file order.
                s.width = 800;
                s.shadow = false;
            }),
            "WARNING: [window] height = -1 cannot be used! Using 900 instead.\n"
            "WARNING: [shader] brightness = nan cannot be used! Using 0.1 instead.\n"},
        SettingsCase{"SyntaxErrorKeepsWhatParsed", "[window]\nheight = 700\nthis line is junk\n",
                     with([](Settings& s) { s.height = 700; })}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// Paths that a careless edit or a modded folder can leave where the settings file belongs: the
// game must neither wait for a writer nor read a device for ever, nor take lines a text editor
// hides. Each gives one warning line and the defaults.
TEST(Settings, WhatIsNotASettingsTextFileIsRefusedWithTheDefaults) {
    ScratchDir dir;
    const std::string fifo = dir.path() + "/fifo.ini";
    // Opening a FIFO for reading blocks until a writer appears, so the loader has to refuse it
    // without reading it.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string zero = dir.path() + "/zero.ini";
    // Reading /dev/zero never reaches end of file.
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string folder = dir.path() + "/folder.ini";
    std::filesystem::create_directory(folder);
    const std::string huge =
        dir.write("huge.ini", "[window]\nwidth = 800\n" + std::string(5 << 20, ';'));
    const std::string nul =
        dir.write("nul.ini", std::string("[window]\nheight = 700\n\0\nwidth = 3\n", 34));
    const std::pair<std::string, std::string> cases[] = {
        {fifo, fifo + " is a FIFO, not a file"},
        {zero, zero + " is a device, not a file"},
        {folder, folder + " is a directory, not a file"},
        {huge, huge + " is larger than the 1 MiB a file of its kind may have"},
        {nul, nul + " holds a NUL byte, it is not a text file"},
    };
    for (const auto& [path, problem] : cases) {
        SCOPED_TRACE(path);
        std::ostringstream out;
        const Settings s = loadSettings(path, out);
        EXPECT_EQ("WARNING: " + problem + "! Using defaults instead.\n", out.str());
        EXPECT_EQ(1600, s.width);
        EXPECT_EQ(900, s.height);
    }
}

// Changing a default in Settings without changing the shipped file, or the reverse, fails here
// field by field.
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
