#pragma once
// The player's choices written on a thread of their own: a save takes a lock, reads the file,
// writes a new one and flushes it and its folder to disk, which on a slow or busy disk takes far
// longer than a frame. The frame thread hands the save over and goes on; the result (the console
// line, and why it failed) is picked up on a later frame. A save asked for while another waits
// replaces it: only the newest choices matter.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SettingsSaver {
public:
    // Runs on the saver's thread; prints its line to `console`, returns why it failed or "".
    using Save = std::function<std::string(std::ostream& console)>;

    SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;
    // Finishes the save in hand and the one waiting, then stops the thread.
    ~SettingsSaver();

    void request(Save save);
    // A save that has finished since the last call: true, with its console line and its failure.
    bool takeResult(std::string& console, std::string& failure);
    // Until no save is waiting or running.
    void wait();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    Save waiting_;
    bool running_ = false;
    bool stopping_ = false;
    bool resultReady_ = false;
    std::string console_;
    std::string failure_;
    std::thread thread_;
};
