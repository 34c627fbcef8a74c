// Which overlays a frame shows, and where the two boards stand.
#include "render/overlay/OverlayLayout.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

// Each row gives an outcome, the showAll flag and the three flags expected back. Without showAll,
// Playing shows only the life bar, Lost only the game-over board and Won only the win board. With
// showAll, all three are on whatever the outcome. Streaming the outcome and flag names the failing
// row.
TEST(Overlays, EachOutcomeShowsItsOwnOverlayAndShowAllShowsThemAll) {
    struct Case {
        Outcome outcome;
        bool showAll;
        bool gameOver, win, lifeBar;
    };
    const Case cases[] = {
        {Outcome::Playing, false, false, false, true}, {Outcome::Lost, false, true, false, false},
        {Outcome::Won, false, false, true, false},     {Outcome::Playing, true, true, true, true},
        {Outcome::Lost, true, true, true, true},       {Outcome::Won, true, true, true, true},
    };
    for (const Case& c : cases) {
        const OverlaySelection shown = selectOverlays(c.outcome, c.showAll);
        EXPECT_EQ(shown.gameOver, c.gameOver) << int(c.outcome) << c.showAll;
        EXPECT_EQ(shown.win, c.win) << int(c.outcome) << c.showAll;
        EXPECT_EQ(shown.lifeBar, c.lifeBar) << int(c.outcome) << c.showAll;
    }
}

TEST(Overlays, BoardsAreScaledAboutTheirOriginThenMovedBelowTheLevel) {
    // The comparisons are exact, so the matrices must give these values with no float rounding:
    // (1,1,1) lands at (-7,-7,-7) on the game-over board, and (1,0,-1) at (-7,-10,-3) on the win
    // board.
    EXPECT_EQ(gameOverBoardMatrix() * glm::vec4(1, 1, 1, 1), glm::vec4(-7, -7, -7, 1));
    EXPECT_EQ(winBoardMatrix() * glm::vec4(1, 0, -1, 1), glm::vec4(-7, -10, -3, 1));
}
