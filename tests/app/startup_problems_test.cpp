// The one line a start that cannot go on prints: every place searched for the data with what a
// partly filled one lacks, and the display that could not be opened.
#include "app/options/StartupProblems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A place whose missing list holds all five folders is quoted in the expected line with no
// "(missing …)" note.
const std::vector<std::string> kNone = {"Shader", "Models", "Animation", "PhysX", "Assets"};
// Every expected no-data line ends with this text.
const std::string kWaysOut = ": start Oskra in the folder that holds Shader/ Models/ Animation/ "
                             "PhysX/ Assets/, or install the oskra package.";

// Places are joined with ", " and with " or " before the last one. A place lacking only some
// folders adds "(missing X/ Y/)", with the folders in the order given.
TEST(StartupProblems, NoGameDataNamesEveryPlaceWhatAPartlyFilledOneLacksAndTheWaysOut) {
    struct Case {
        const char* name;
        std::vector<DataPlaceSearched> places;
        std::string expected;
    };
    const Case cases[] = {
        {"working directory and installed data",
         {{"/home/player", kNone}, {"/usr/share/oskra", kNone}},
         "ERROR: No game data in \"/home/player\" or \"/usr/share/oskra\"" + kWaysOut},
        {"a build: its source tree between them",
         {{"/tmp", kNone}, {"/src/oskra", kNone}, {"/src/share/oskra", kNone}},
         "ERROR: No game data in \"/tmp\", \"/src/oskra\" or \"/src/share/oskra\"" + kWaysOut},
        {"part of the data",
         {{"/home/player", {"PhysX", "Assets"}}, {"/usr/share/oskra", kNone}},
         "ERROR: No game data in \"/home/player\" (missing PhysX/ Assets/) or "
         "\"/usr/share/oskra\"" +
             kWaysOut},
        {"only the working directory",
         {{"/home/player", {"Shader"}}},
         "ERROR: No game data in \"/home/player\" (missing Shader/)" + kWaysOut},
        {"a newline in a folder's name stays on the line",
         {{"/home/a\nb", kNone}, {"/usr/share/oskra", kNone}},
         "ERROR: No game data in \"/home/a?b\" or \"/usr/share/oskra\"" + kWaysOut},
    };
    // The case name is printed on failure, because the cases are not separate tests.
    for (const Case& c : cases) {
        EXPECT_EQ(noGameDataLine(c.places), c.expected) << c.name;
    }
}

// A null value reads "not set", while an empty string is quoted as "". Each control character,
// such as the "\r\n" in the last check, becomes one '?', so the message stays on a single line.
TEST(StartupProblems, NoDisplayNamesDisplaysValue) {
    const std::string waysOut =
        "): start Oskra in a desktop session, or set DISPLAY to a running X server.";
    EXPECT_EQ(noDisplayLine(nullptr),
              "ERROR: No display could be opened (DISPLAY is not set" + waysOut);
    EXPECT_EQ(noDisplayLine(""), "ERROR: No display could be opened (DISPLAY is \"\"" + waysOut);
    EXPECT_EQ(noDisplayLine(":7"),
              "ERROR: No display could be opened (DISPLAY is \":7\"" + waysOut);
    EXPECT_EQ(noDisplayLine("a\r\nb"),
              "ERROR: No display could be opened (DISPLAY is \"a??b\"" + waysOut);
}

} // namespace
