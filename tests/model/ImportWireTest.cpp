// The frames an import helper answers with, read as the game reads them, from a real pipe: whole
// frames come back as they were written, in order, and a hostile or dying writer ends the read
// with its own verdict, never with a wait past the deadline nor one cut short by a signal.
#include "model/import/ImportWire.h"
#include "model/import/IsolatedImport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// A frame's header as it travels: its kind, its length, the writer's peak memory.
struct RawHeader {
    std::uint64_t kind;
    std::uint64_t length;
    std::int64_t peakKilobytes;
};

std::string header(std::uint64_t kind, std::uint64_t length) {
    const RawHeader raw{kind, length, 1234};
    return std::string(reinterpret_cast<const char*>(&raw), sizeof raw);
}

const std::uint64_t kScene = static_cast<std::uint64_t>(AnswerKind::Scene);

struct Pipe {
    int ends[2] = {-1, -1};

    Pipe() { EXPECT_EQ(0, ::pipe(ends)); }
    ~Pipe() {
        closeWriter();
        ::close(ends[0]);
    }
    void write(const std::string& bytes) const {
        EXPECT_EQ(ssize_t(bytes.size()), ::write(ends[1], bytes.data(), bytes.size()));
    }
    void closeWriter() {
        if (ends[1] >= 0) {
            ::close(ends[1]);
            ends[1] = -1;
        }
    }
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// SIGALRM every few milliseconds, with a handler that does not restart the call it interrupts.
class Interruptions {
public:
    Interruptions() {
        struct sigaction nothing {};
        nothing.sa_handler = [](int) {};
        ::sigaction(SIGALRM, &nothing, &before_);
        const itimerval often{{0, 3000}, {0, 3000}};
        ::setitimer(ITIMER_REAL, &often, nullptr);
    }
    ~Interruptions() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &before_, nullptr);
    }

private:
    struct sigaction before_ {};
};

// Keeps SIGALRM away from a writer thread, so that it interrupts the reader.
void onlyTheReaderIsInterrupted() {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
}
} // namespace

TEST(ImportWire, WholeFramesComeBackAsWrittenInOrderThenTheEnd) {
    Pipe pipe;
    // Far more than the pipe holds, so the reader takes it in many pieces.
    std::string scene(3 << 20, '\0');
    for (size_t i = 0; i < scene.size(); ++i) {
        scene[i] = static_cast<char>(i * 7 + i / 4096);
    }
    std::thread writer([&] {
        EXPECT_TRUE(writeAnswer(pipe.ends[1], AnswerKind::Scene, scene.data(), scene.size()));
        EXPECT_TRUE(writeAnswer(pipe.ends[1], AnswerKind::Refusal, "no such mesh", 12));
    });
    IsolatedImport first;
    EXPECT_EQ(AnswerRead::Whole, readAnswer(pipe.ends[0], 30.0, first));
    EXPECT_TRUE(first.imported);
    EXPECT_TRUE(first.scene == scene);
    EXPECT_GT(first.childPeakKilobytes, 0);
    IsolatedImport second;
    EXPECT_EQ(AnswerRead::Whole, readAnswer(pipe.ends[0], 30.0, second));
    EXPECT_FALSE(second.imported);
    EXPECT_EQ("no such mesh", second.error);
    writer.join();
    pipe.closeWriter();
    IsolatedImport none;
    EXPECT_EQ(AnswerRead::Ended, readAnswer(pipe.ends[0], 30.0, none));
    // A writer whose reader is gone learns it instead of waiting.
    Pipe gone;
    ::close(gone.ends[0]);
    gone.ends[0] = -1;
    const auto ignored = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAnswer(gone.ends[1], AnswerKind::Refusal, "late", 4));
    std::signal(SIGPIPE, ignored);
}

TEST(ImportWire, AHostileOrDyingWriterEndsTheReadWithItsOwnVerdict) {
    const struct {
        const char* what;
        std::string bytes;
        AnswerRead read;
    } cases[] = {
        {"nothing at all", "", AnswerRead::Ended},
        {"a header cut short", header(kScene, 4).substr(0, 10), AnswerRead::Ended},
        {"a body cut short", header(kScene, 4) + "ab", AnswerRead::Ended},
        {"an unknown kind", header(0x4e435354, 4) + "abcd", AnswerRead::Malformed},
        {"a length just past the bound", header(kScene, kAnswerLimit + 1), AnswerRead::TooLarge},
        {"a length past any memory", header(kScene, ~std::uint64_t(0)), AnswerRead::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pipe pipe;
        pipe.write(c.bytes);
        pipe.closeWriter();
        const Clock::time_point start = Clock::now();
        IsolatedImport answer;
        EXPECT_EQ(c.read, readAnswer(pipe.ends[0], 20.0, answer));
        // Told at once, not at the deadline.
        EXPECT_LT(secondsSince(start), 10.0);
    }
}

// A writer that stops mid-frame and stays open holds the game until the deadline and no longer;
// a signal arriving meanwhile neither ends the wait early nor makes it longer.
TEST(ImportWire, ASilentWriterTimesOutAtTheDeadlineThroughSignals) {
    for (const double seconds : {0.02, 0.25, 1.0}) {
        for (const bool interrupted : {false, true}) {
            SCOPED_TRACE(std::to_string(seconds) + " s" + (interrupted ? ", interrupted" : ""));
            Pipe pipe;
            pipe.write(header(kScene, 64) + "half of it");
            std::optional<Interruptions> signals;
            if (interrupted) {
                signals.emplace();
            }
            const Clock::time_point start = Clock::now();
            IsolatedImport answer;
            const AnswerRead read = readAnswer(pipe.ends[0], seconds, answer);
            const double waited = secondsSince(start);
            signals.reset();
            EXPECT_EQ(AnswerRead::TimedOut, read);
            EXPECT_GE(waited, seconds);
            EXPECT_LT(waited, seconds + 5.0);
        }
    }
}

// A frame that arrives late and in pieces, while signals keep interrupting the reader, is read
// whole.
TEST(ImportWire, AFrameInPiecesThroughSignalsIsReadWhole) {
    Pipe pipe;
    const std::string body = "a scene sent in three pieces";
    std::thread writer([&] {
        onlyTheReaderIsInterrupted();
        const std::string frame = header(kScene, body.size()) + body;
        for (const std::string& piece :
             {frame.substr(0, 5), frame.substr(5, 25), frame.substr(30)}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            pipe.write(piece);
        }
    });
    IsolatedImport answer;
    AnswerRead read = AnswerRead::Ended;
    {
        const Interruptions signals;
        read = readAnswer(pipe.ends[0], 20.0, answer);
    }
    writer.join();
    EXPECT_EQ(AnswerRead::Whole, read);
    EXPECT_TRUE(answer.imported);
    EXPECT_EQ(body, answer.scene);
    EXPECT_EQ(1234, answer.childPeakKilobytes);
}
