#pragma once
// The optional frame-rate cap: how long the loop waits after presenting a frame so that frames
// start no more often than the cap allows. Without a cap the loop runs as fast as it goes.

// Seconds to wait, given when the frame began and the time now; 0 without a cap (cap <= 0) or
// when the frame already took its share.
double frameCapWait(double frameStart, double now, int cap);
