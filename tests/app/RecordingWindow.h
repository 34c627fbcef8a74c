#pragma once
// A window that records what the keys ask of it.
#include "app/input/InputHandling.h"

#include <vector>

class RecordingWindow : public WindowControl {
public:
    void requestClose() override { ++closeRequests; }
    void setFullscreen(bool fullscreen, int width, int height) override {
        monitorCalls.push_back({fullscreen, width, height});
    }
    struct MonitorCall {
        bool fullscreen;
        int width;
        int height;
    };
    int closeRequests = 0;
    std::vector<MonitorCall> monitorCalls;
};
