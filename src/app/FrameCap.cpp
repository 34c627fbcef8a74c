/*
 * Spaces frame starts by the cap: at 60, a frame that used 10 ms waits about 6.7 ms.
 */
#include "app/FrameCap.h"

double frameCapWait(double frameStart, double now, int cap) {
    if (cap <= 0) {
        return 0.0;
    }
    const double wait = frameStart + 1.0 / cap - now;
    return wait > 0.0 ? wait : 0.0;
}
