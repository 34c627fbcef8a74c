/*
 * Sends text records to a local TCP listener without blocking. connect waits on a non-blocking
 * socket for a bounded time. sendRecord queues a whole record only while the backlog stays within
 * kMaxPending. flush hands the backlog to the socket until it would block. Every connect or send
 * failure goes through close, which also discards the backlog.
 */
#include "physics/DebuggerLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// More than a few seconds of records: beyond this the debugger is not keeping up.
constexpr size_t kMaxPending = 256 * 1024;
} // namespace

DebuggerLink::~DebuggerLink() {
    close();
}

bool DebuggerLink::connect(const char* address, uint16_t port, int timeoutMilliseconds) {
    close();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &target.sin_addr) != 1) {
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        return false;
    }
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
        return true;
    }
    // Only EINPROGRESS means the attempt is still under way.
    if (errno != EINPROGRESS) {
        close();
        return false;
    }
    pollfd waiting{socket_, POLLOUT, 0};
    int error = 0;
    socklen_t errorSize = sizeof(error);
    // Poll returns 0 on a time-out, which fails. SO_ERROR shows whether the finished attempt was
    // refused.
    if (::poll(&waiting, 1, timeoutMilliseconds) != 1 ||
        ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &errorSize) != 0 || error != 0) {
        close();
        return false;
    }
    return true;
}

void DebuggerLink::sendRecord(const std::string& record) {
    if (!isConnected()) {
        return;
    }
    // A record that would push the backlog past kMaxPending is dropped whole, but earlier bytes
    // are still flushed.
    if (pending_.size() + record.size() <= kMaxPending) {
        pending_ += record;
    }
    flush();
}

void DebuggerLink::flush() {
    while (!pending_.empty()) {
        const ssize_t sent =
            ::send(socket_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            pending_.erase(0, static_cast<size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        } else {
            close();
            return;
        }
    }
}

void DebuggerLink::close() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    pending_.clear();
}
