/*
 * Counts drawn frames since the shadow cube was last drawn and decides whether this frame draws it
 * again.
 */
#include "render/lighting/ShadowRefresh.h"

#include <algorithm>

bool ShadowRefresh::due(int interval, bool cubeRemade) {
    interval = std::max(1, interval);
    ++framesSinceDrawn_;
    if (cubeRemade || interval != interval_ || framesSinceDrawn_ >= interval) {
        framesSinceDrawn_ = 0;
        interval_ = interval;
        return true;
    }
    return false;
}
