/*
 * Keeps one row per timedemo frame, numbered from 0, to which each frame's GPU pass sample is
 * attached once it arrives. From these rows it builds the report lines and the CSV. FramesOutFile
 * checks the output path when it is opened and writes the text once, at the end.
 */
#include "app/demo/Timedemo.h"

#include <cstdio>
#include <cstring>

void TimedemoRecord::addFrame(double ms) {
    rows_.push_back(TimedemoRow{ms, PassSample{}});
}

void TimedemoRecord::addPasses(const PassSample& sample) {
    // Rows are added in frame order from 0, the numbers FrameTimes gives, so a sample's frame
    // number is its row index; a sample for a frame with no row yet is dropped.
    if (sample.frame < rows_.size()) {
        rows_[static_cast<size_t>(sample.frame)].passes = sample;
    }
}

FrameTimeSummary TimedemoRecord::summary() const {
    std::vector<double> times;
    times.reserve(rows_.size());
    for (const TimedemoRow& row : rows_) {
        times.push_back(row.frameMs);
    }
    return summarizeFrameTimes(std::move(times));
}

PassMeans TimedemoRecord::passMeans() const {
    PassMeans sums;
    for (const TimedemoRow& row : rows_) {
        addPassSample(sums, row.passes);
    }
    return finishPassMeans(sums);
}

namespace {
std::string format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}
} // namespace

std::vector<std::string> TimedemoRecord::reportLines(int width, int height) const {
    const FrameTimeSummary s = summary();
    const PassMeans passes = passMeans();
    std::vector<std::string> lines;
    lines.push_back("Timedemo: " + std::to_string(s.frames) + " frames at " +
                    std::to_string(width) + "x" + std::to_string(height) + " in " +
                    format("%.2f s", s.totalMs / 1000.0));
    lines.push_back("Frame time: median " + format("%.3f ms", s.medianMs) + ", 95th percentile " +
                    format("%.3f ms", s.p95Ms) + ", 99th percentile " + format("%.3f ms", s.p99Ms) +
                    ", worst " + format("%.3f ms", s.worstMs));
    lines.push_back("Average: " + format("%.2f", s.averageFps) + " frames per second");
    std::string line = "Render passes (GPU, mean per frame):";
    for (size_t i = 0; i < static_cast<size_t>(kRenderPassCount); ++i) {
        // The first pass follows the colon after a space, the rest after commas; a pass no frame
        // measured reads "not timed".
        line += std::string(i == 0 ? " " : ", ") + kRenderPassNames[i] + " " +
                (passes.frames[i] > 0 ? format("%.3f ms", passes.ms[i]) : "not timed");
    }
    lines.push_back(line);
    return lines;
}

std::string TimedemoRecord::csv() const {
    std::string text = "frame,frame_ms";
    for (const char* column : kRenderPassColumns) {
        text += std::string(",") + column;
    }
    text += "\n";
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TimedemoRow& row = rows_[i];
        // The row index is written as the frame number, starting at 0.
        text += std::to_string(i) + format(",%.4f", row.frameMs);
        for (size_t p = 0; p < static_cast<size_t>(kRenderPassCount); ++p) {
            // A pass the GPU gave no figure for is left empty rather than written as 0.
            text += row.passes.measured[p] ? format(",%.4f", row.passes.ms[p]) : ",";
        }
        text += "\n";
    }
    return text;
}

bool FramesOutFile::open(const std::string& path, std::string& error) {
    AtomicFile trial;
    std::string why;
    // A trial begin tests the path at open time, so an unwritable path is reported then rather
    // than only when the CSV is written; this trial is never committed.
    open_ = trial.begin(path, why);
    if (!open_) {
        // The console line names the path already.
        error = trial.systemError() != 0
                    ? std::string("cannot be written (") + std::strerror(trial.systemError()) + ")"
                : why.find(" is read-only") != std::string::npos ? "is read-only (" + why + ")"
                                                                 : "is not a regular file";
    }
    path_ = path;
    return open_;
}

bool FramesOutFile::write(const std::string& text, std::string& error) {
    if (!open_) {
        error = "is not open";
        return false;
    }
    // Cleared before writing, so each open allows one write, even one that fails.
    open_ = false;
    AtomicFile file;
    std::string why;
    // A fresh AtomicFile; the text replaces the path only if every step, commit included,
    // succeeds.
    if (!file.begin(path_, why) || !file.write(text.data(), text.size(), why) ||
        !file.commit(why)) {
        error = "cannot be written (" + why + ")";
        return false;
    }
    return true;
}
