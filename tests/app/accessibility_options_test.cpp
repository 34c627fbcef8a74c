// The Accessibility section's choices in the player's settings file: each one round-trips through
// the game's own save and start-up reading, a save writes only what changed, and a hand-edited
// value the game cannot use falls back to its default with the usual warning.
#include "app/input/InputState.h"
#include "app/options/AccessibilityOptions.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"
#include "support/TestUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// Loads the file with SettingsFile and parses its text with readPlayerOptions, as start-up does. A
// failed load is a non-fatal EXPECT that prints the problem, so the caller's field checks still
// run and report too.
Settings readBack(const std::string& path, std::ostream& warnings) {
    Settings back;
    SettingsFile file;
    std::string problem;
    EXPECT_TRUE(file.load(path, problem)) << problem;
    readPlayerOptions(file.text(), back, warnings);
    return back;
}

TEST(AccessibilityOptions, DefaultsAreTheGameAsItPlaysWithoutThem) {
    // A default-built AccessibilityOptions is the baseline that the fallback cases below compare
    // against.
    const AccessibilityOptions o;
    EXPECT_FALSE(o.captions);
    EXPECT_EQ(o.textSize, 100);
    EXPECT_EQ(o.flash, FlashLevel::Full);
    // Full and Off give exact shares and are compared exactly; Soft's third is not exact in float,
    // so it uses EXPECT_FLOAT_EQ.
    EXPECT_EQ(flashShare(o.flash), 1.0f);
    EXPECT_FLOAT_EQ(flashShare(FlashLevel::Soft), 1.0f / 3.0f);
    EXPECT_EQ(flashShare(FlashLevel::Off), 0.0f);
}

TEST(AccessibilityOptions, EachChoiceRoundTripsAndOnlyChangedOnesAreWritten) {
    struct Case {
        const char* name;
        void (*change)(AccessibilityOptions&);
        const char* line; // what the file holds afterwards
    };
    // Each case changes one field away from its default, and line is the only line the new
    // [accessibility] section may hold.
    const Case cases[] = {
        {"captions", [](AccessibilityOptions& o) { o.captions = true; }, "captions = true"},
        {"backing", [](AccessibilityOptions& o) { o.captionBacking = 0.3f; },
         "caption_backing = 0.3"},
        {"text size", [](AccessibilityOptions& o) { o.textSize = 175; }, "text_size = 175"},
        {"soft flash", [](AccessibilityOptions& o) { o.flash = FlashLevel::Soft; }, "flash = soft"},
        {"no flash", [](AccessibilityOptions& o) { o.flash = FlashLevel::Off; }, "flash = off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // The file starts with the player's own window line, which the save must keep byte for
        // byte.
        const std::string path = dir.write("oskra/settings.ini", "[window]\nwidth = 1280\n");
        Settings settings;
        settings.width = 1280;
        {
            // The braces end the ChoiceChange before changedChoiceLines is asked, so the lambda's
            // edit is the only change it sees.
            const ChoiceChange change(settings);
            c.change(settings.access);
        }
        std::ostringstream out;
        // An empty returned string is success; ASSERT stops this case, since checking the file
        // after a failed save tells nothing.
        ASSERT_EQ(savePlayerChoiceLines(path, "", changedChoiceLines(settings), out), "");

        const std::string text = readWholeFile(path);
        // The find locates the section first, for a clearer message; the exact comparison below
        // also pins the blank line that separates the new section.
        EXPECT_NE(text.find("[accessibility]\n" + std::string(c.line) + "\n"), std::string::npos)
            << text;
        // Only the changed choice joined the player's own line.
        EXPECT_EQ(text, "[window]\nwidth = 1280\n\n[accessibility]\n" + std::string(c.line) + "\n")
            << text;

        std::ostringstream warnings;
        // A value the game itself wrote must read back without any warning.
        const Settings back = readBack(path, warnings);
        EXPECT_EQ(warnings.str(), "");
        const AccessibilityOptions& want = settings.access;
        const AccessibilityOptions& got = back.access;
        EXPECT_EQ(got.captions, want.captions);
        // The backing goes through text and back, so it is compared as a float rather than bit for
        // bit.
        EXPECT_FLOAT_EQ(got.captionBacking, want.captionBacking);
        EXPECT_EQ(got.textSize, want.textSize);
        EXPECT_EQ(got.flash, want.flash);
    }
}

TEST(AccessibilityOptions, AHandEditedValueTheGameCannotUseFallsBackWithAWarning) {
    struct Case {
        const char* file;
        const char* warned; // the key the warning names, or "" for none
    };
    // Backing must stay within 0 to 1 and be a number; 110 is refused as well as 300, so lying
    // between the limits does not make a text size usable; an overlong number and an empty flash
    // value also warn.
    const Case cases[] = {
        {"[accessibility]\ncaptions = maybe\n", "captions"},
        {"[accessibility]\ncaption_backing = 1.5\n", "caption_backing"},
        {"[accessibility]\ncaption_backing = -0.1\n", "caption_backing"},
        {"[accessibility]\ncaption_backing = nan\n", "caption_backing"},
        {"[accessibility]\ncaption_backing = dark\n", "caption_backing"},
        {"[accessibility]\ntext_size = 300\n", "text_size"},
        {"[accessibility]\ntext_size = 110\n", "text_size"},
        {"[accessibility]\ntext_size = big\n", "text_size"},
        {"[accessibility]\ntext_size = 99999999999999999999\n", "text_size"},
        {"[accessibility]\nflash = strobe\n", "flash"},
        {"[accessibility]\nflash = \n", "flash"},
        {"[ACCESSIBILITY]\nFLASH = Off\nText_Size = 0x96\n", ""}, // names in any case, 150
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Settings settings;
        std::ostringstream out;
        readPlayerOptions(c.file, settings, out);
        const AccessibilityOptions& o = settings.access;
        // An empty warned string marks the one case that must read cleanly.
        if (c.warned[0] == '\0') {
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(o.flash, FlashLevel::Off);
            EXPECT_EQ(o.textSize, 150);
            continue;
        }
        // rfind from position 0 returning 0 checks that the output starts with the warning prefix
        // and the key's name.
        EXPECT_EQ(out.str().rfind("WARNING: [accessibility] " + std::string(c.warned) + " = ", 0),
                  0u)
            << out.str();
        EXPECT_NE(out.str().find(" cannot be used! Using "), std::string::npos) << out.str();
        // Every field is compared, not only the warned one, so a bad line leaves the rest of the
        // section at its defaults.
        const AccessibilityOptions defaults;
        EXPECT_EQ(o.captions, defaults.captions);
        EXPECT_EQ(o.captionBacking, defaults.captionBacking);
        EXPECT_EQ(o.textSize, defaults.textSize);
        EXPECT_EQ(o.flash, defaults.flash);
    }
}

} // namespace
