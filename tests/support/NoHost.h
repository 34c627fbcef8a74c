#pragma once
// A menu host that does nothing and saves nothing: for tests that drive the menu without a window.
#include "app/menu/GameMenu.h"

#include <string>
#include <utility>
#include <vector>

class NoHost : public MenuHost {
public:
    void requestClose() override {}
    void setFullscreen(bool, int, int) override {}
    void setWindowSize(int, int) override {}
    std::vector<std::pair<int, int>> windowSizes() const override { return {}; }
    std::string saveChoices() override { return ""; }
};
