/*
 * Frames each answer as a fixed 24-byte Header holding the kind, the body length and the writer's
 * peak resident kilobytes, followed by the body. writeAnswer sends the header and then the body
 * through writeAll, which retries interrupted and partial writes. readAnswer reads the header,
 * checks its kind and length before sizing anything, then reads the body into the answer's scene
 * or error. Header and body share one deadline.
 */
#include "model/import/ImportWire.h"

#include "model/import/IsolatedImport.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Three 8-byte fields with no padding, sent as raw bytes, so the writing and reading ends must
// agree on this layout.
struct Header {
    std::uint64_t kind = 0;
    std::uint64_t length = 0;       // of the scene or refusal text that follows
    std::int64_t peakKilobytes = 0; // the helper's peak resident memory so far
};

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes counts as a failure, so the loop cannot spin.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

AnswerRead readAll(int fd, char* bytes, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // Rounding up means 0.4 ms left gives a 1 ms poll rather than a 0 ms one.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return AnswerRead::TimedOut;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            continue; // the deadline passed or a signal came: the clock above tells which
        }
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // A read of zero is end of file: the helper closed its end or died.
        if (got <= 0) {
            return AnswerRead::Ended;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return AnswerRead::Whole;
}
} // namespace

bool writeAnswer(int fd, AnswerKind kind, const void* data, std::size_t size) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is in kilobytes.
    const Header header{static_cast<std::uint64_t>(kind), size, usage.ru_maxrss};
    return writeAll(fd, reinterpret_cast<const char*>(&header), sizeof header) &&
           writeAll(fd, static_cast<const char*>(data), size);
}

AnswerRead readAnswer(int fd, double seconds, IsolatedImport& answer) {
    // A single deadline covers the whole frame: with 2.5 seconds, header and body together must
    // arrive within 2.5 seconds.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    Header header;
    const AnswerRead head = readAll(fd, reinterpret_cast<char*>(&header), sizeof header, deadline);
    if (head != AnswerRead::Whole) {
        return head;
    }
    const auto kind = static_cast<AnswerKind>(header.kind);
    // The kind is checked first, so an unknown kind returns Malformed whatever its length.
    if (kind != AnswerKind::Scene && kind != AnswerKind::Refusal) {
        return AnswerRead::Malformed;
    }
    // The length is checked before the resize, so a header cannot make the game allocate more than
    // kAnswerLimit.
    if (header.length > kAnswerLimit) {
        return AnswerRead::TooLarge;
    }
    // These fields are set before the body is read, so on Ended or TimedOut the answer is already
    // partly filled.
    answer.imported = kind == AnswerKind::Scene;
    answer.childPeakKilobytes = static_cast<long>(header.peakKilobytes);
    std::string& body = answer.imported ? answer.scene : answer.error;
    body.resize(static_cast<std::size_t>(header.length));
    return readAll(fd, body.data(), body.size(), deadline);
}
