#include "model/import/ImportWire.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Reads exactly `size` bytes before the deadline.
AnswerRead readExactly(int fd, char* bytes, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{fd, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&waiting, 1, static_cast<int>(left) + 1) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return AnswerRead::TimedOut;
        }
        if (ready < 0 || (waiting.revents & POLLNVAL) != 0) {
            return AnswerRead::Ended;
        }
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return AnswerRead::Ended;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return AnswerRead::Whole;
}
} // namespace

bool writeAnswer(int fd, AnswerKind kind, const void* data, std::size_t size,
                 std::int64_t peakKilobytes) {
    AnswerHeader header;
    header.kind = static_cast<std::uint32_t>(kind);
    header.length = size;
    header.peakKilobytes = peakKilobytes;
    const char* parts[] = {reinterpret_cast<const char*>(&header), static_cast<const char*>(data)};
    std::size_t sizes[] = {sizeof header, size};
    for (int i = 0; i < 2; ++i) {
        while (sizes[i] > 0) {
            const ssize_t written = ::write(fd, parts[i], sizes[i]);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            parts[i] += written;
            sizes[i] -= static_cast<std::size_t>(written);
        }
    }
    return true;
}

AnswerRead readAnswer(int fd, Clock::time_point deadline, Answer& answer) {
    AnswerHeader header;
    const AnswerRead head =
        readExactly(fd, reinterpret_cast<char*>(&header), sizeof header, deadline);
    if (head != AnswerRead::Whole) {
        return head;
    }
    const auto kind = static_cast<AnswerKind>(header.kind);
    if (kind != AnswerKind::Scene && kind != AnswerKind::Refusal) {
        return AnswerRead::Malformed;
    }
    if (header.length > kAnswerLimit) {
        return AnswerRead::TooLarge;
    }
    answer.kind = kind;
    answer.peakKilobytes = header.peakKilobytes;
    answer.body.resize(static_cast<std::size_t>(header.length));
    return readExactly(fd, answer.body.data(), answer.body.size(), deadline);
}
