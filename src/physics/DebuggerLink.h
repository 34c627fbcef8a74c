#pragma once
// Optional link to a physics debugger listening on the local machine. The game never waits on it:
// the connection attempt gives up after a short time-out, records that do not fit the socket are
// dropped whole, and any socket error closes the link for good.
#include <cstdint>
#include <string>

class DebuggerLink {
public:
    DebuggerLink() = default;
    ~DebuggerLink();
    DebuggerLink(const DebuggerLink&) = delete;
    DebuggerLink& operator=(const DebuggerLink&) = delete;

    // Tries a TCP connection; false (and no link) when nobody answers within the time-out.
    bool connect(const char* address, uint16_t port, int timeoutMilliseconds);
    bool isConnected() const { return socket_ >= 0; }
    // Queues one whole record (newline-ended lines) and sends what the socket takes right now.
    void sendRecord(const std::string& record);
    void close();

private:
    void flush();

    int socket_ = -1;
    std::string pending_; // bytes of accepted records the socket has not taken yet
};
