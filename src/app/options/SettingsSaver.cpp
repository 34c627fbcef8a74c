/*
 * Runs each save on one worker thread that the constructor starts. request keeps a single pending
 * save, replacing any the worker has not taken yet, and wakes the worker. The worker takes it
 * under the lock, runs it unlocked, then appends its console text, replaces the failure and flags
 * a result for takeResult. wait blocks until nothing is pending or running, and the destructor
 * lets the worker run a pending save before joining.
 */
#include "app/options/SettingsSaver.h"

#include <sstream>

// thread_ is declared last, so the mutex, flags and strings already exist when the worker starts.
SettingsSaver::SettingsSaver() : thread_([this] { work(); }) {}

SettingsSaver::~SettingsSaver() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SettingsSaver::request(Save save) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(save);
    }
    changed_.notify_all();
}

bool SettingsSaver::takeResult(std::string& console, std::string& failure) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!resultReady_) {
        return false;
    }
    resultReady_ = false;
    console = std::move(console_);
    failure = std::move(failure_);
    console_.clear();
    failure_.clear();
    return true;
}

void SettingsSaver::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !running_; });
}

void SettingsSaver::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_) {
            return; // stopping, with nothing left to save
        }
        Save save = std::move(waiting_);
        waiting_ = nullptr;
        running_ = true;
        // Unlocked while the save runs, so request and takeResult never wait on the disk; a
        // request made meanwhile runs on the next pass.
        lock.unlock();
        std::ostringstream console;
        const std::string failure = save(console);
        lock.lock();
        running_ = false;
        // Two saves before the frame looked: the later one's result stands, with both lines.
        console_ += console.str();
        failure_ = failure;
        resultReady_ = true;
        changed_.notify_all();
    }
}
