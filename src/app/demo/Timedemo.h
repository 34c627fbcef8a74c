#pragma once
// A timedemo: a demo replayed one physics step per drawn frame, as fast as the machine draws, with
// every frame's wall time and its passes' GPU times kept. At the end it prints the figures and,
// when asked, writes one row per frame to a file the player named.
#include "app/demo/FrameTimeStats.h"
#include "model/FileWriter.h"

#include <cstddef>
#include <string>
#include <vector>

struct TimedemoRow {
    double frameMs = 0.0;
    PassSample passes;
};

class TimedemoRecord {
public:
    void addFrame(double ms);
    // Joins a frame already added; the GPU's figures come a few frames late.
    void addPasses(const PassSample& sample);
    size_t frames() const { return rows_.size(); }
    const std::vector<TimedemoRow>& rows() const { return rows_; }

    FrameTimeSummary summary() const;
    PassMeans passMeans() const;
    // The lines the timedemo prints, for a window of this size.
    std::vector<std::string> reportLines(int width, int height) const;
    // A header, then per frame: its number from 0, its time, each pass's GPU time (ms).
    std::string csv() const;

private:
    std::vector<TimedemoRow> rows_;
};

struct Timedemo {
    size_t frameLimit = 0; // 0: the whole demo
    TimedemoRecord record;
    int width = 0; // the window's drawable size at the end
    int height = 0;
};

// The frame-times file: a temporary is tried at the start, before the run, so a path that cannot
// take it is refused before the demo plays, and given back at once, so a run killed on its way
// leaves nothing beside the file. Only a regular file, or a new one, is replaced: a folder, a FIFO
// or a device is refused without being opened for writing. The rows are written whole and renamed
// over the file, so a full disk leaves the old file, never a cut line.
class FramesOutFile {
public:
    // False with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    // Replaces the file's content with `text`.
    bool write(const std::string& text, std::string& error);

private:
    std::string path_;
    bool open_ = false;
};
