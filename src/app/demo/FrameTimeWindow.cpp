#include "app/demo/FrameTimeWindow.h"

#include <cstdio>

void FrameTimeWindow::addFrame(uint64_t frame, double ms) {
    entries_.push_back(Entry{frame, ms, PassSample{}});
    spanMs_ += ms;
    sinceRefreshMs_ += ms;
    // Keep the newest frames that cover the span: drop the oldest while the rest still do.
    while (entries_.size() > 1 &&
           (spanMs_ - entries_.front().ms >= kSpanMs || entries_.size() > kMaxFrames)) {
        spanMs_ -= entries_.front().ms;
        entries_.pop_front();
    }
    if (summary_.frames == 0 || sinceRefreshMs_ >= kRefreshMs) {
        refresh();
    }
}

void FrameTimeWindow::addPasses(const PassSample& sample) {
    if (entries_.empty() || sample.frame < entries_.front().frame ||
        sample.frame > entries_.back().frame) {
        return; // a frame already out of the window, or one from before it was cleared
    }
    // Frame numbers run on by one, so a frame's place is its distance from the oldest.
    Entry& entry = entries_[static_cast<size_t>(sample.frame - entries_.front().frame)];
    if (entry.frame == sample.frame) {
        entry.passes = sample;
    }
}

void FrameTimeWindow::clear() {
    *this = FrameTimeWindow();
}

void FrameTimeWindow::refresh() {
    sinceRefreshMs_ = 0.0;
    std::vector<double> times;
    times.reserve(entries_.size());
    PassMeans sums;
    for (const Entry& entry : entries_) {
        times.push_back(entry.ms);
        addPassSample(sums, entry.passes);
    }
    summary_ = summarizeFrameTimes(std::move(times));
    passes_ = finishPassMeans(sums);
}

namespace {
std::string figure(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Milliseconds with as many decimals as a small figure needs.
std::string milliseconds(double ms) {
    return figure(ms < 10.0 ? "%.2f ms" : ms < 100.0 ? "%.1f ms" : "%.0f ms", ms);
}
} // namespace

FrameTimeTable frameTimeTable(const FrameTimeSummary& summary, const PassMeans& passes) {
    FrameTimeTable table;
    table.title = "Frame times: last " + std::to_string(summary.frames) + " frames, " +
                  figure("%.1f s", summary.totalMs / 1000.0);
    const std::array<std::pair<const char*, std::string>, kRenderPassCount> frame = {{
        {"median", milliseconds(summary.medianMs)},
        {"95th %", milliseconds(summary.p95Ms)},
        {"99th %", milliseconds(summary.p99Ms)},
        {"worst", milliseconds(summary.worstMs)},
        {"average", figure("%.1f fps", summary.averageFps)},
    }};
    for (size_t i = 0; i < frame.size(); ++i) {
        // A pass with no figure yet (its GPU times are a few frames behind) shows a dash.
        table.rows.push_back({frame[i].first, frame[i].second, kRenderPassNames[i],
                              passes.frames[i] > 0 ? milliseconds(passes.ms[i]) : "-"});
    }
    return table;
}
