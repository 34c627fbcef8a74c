#pragma once
// How often the shadow cube is drawn again. The light never moves, so the cube changes only as
// its casters do; a cheaper quality keeps it for a few frames and draws it every `interval`-th
// frame, which a moving shadow trails by at most interval - 1 frames. A cube just made, and the
// first frame at another interval (a quality change), always draw it. Pure: counts drawn frames,
// never time, so a frame depends only on the frames before it.
//
// Per drawn frame: if (refresh.due(interval, cubeRemade)) { draw the casters into the cube }.
class ShadowRefresh {
public:
    // True when this frame draws the cube; call exactly once per drawn frame.
    bool due(int interval, bool cubeRemade);

private:
    int framesSinceDrawn_ = 0;
    int interval_ = 0; // the interval the cube was last drawn at; 0: never drawn
};
