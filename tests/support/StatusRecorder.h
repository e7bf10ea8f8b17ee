#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/EngineTypes.h"

// Records host status notices as the main window would receive them, for tests to wait on.
// Installs itself as the process-wide sink for its lifetime.
class StatusRecorder : public IHostStatusSink {
public:
    StatusRecorder() { SetHostStatusSink(this); }
    ~StatusRecorder() override { SetHostStatusSink(nullptr); }

    void PostHostStatus(HostStatus code, CPDH* host) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back({code, host});
        m_changed.notify_all();
    }

    // Waits until host has posted code count times (in total); false on time-out.
    bool WaitFor(CPDH* host, HostStatus code, std::chrono::milliseconds timeout, int count = 1) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return CountLocked(host, code) >= count; });
    }

    int Count(CPDH* host, HostStatus code) {
        std::lock_guard lock(m_mutex);
        return CountLocked(host, code);
    }

    std::vector<HostStatus> CodesOf(CPDH* host) {
        std::lock_guard lock(m_mutex);
        std::vector<HostStatus> codes;
        for (const auto& e : m_events) {
            if (e.host == host) codes.push_back(e.code);
        }
        return codes;
    }

private:
    struct Event {
        HostStatus code;
        CPDH* host;
    };
    int CountLocked(CPDH* host, HostStatus code) const {
        return static_cast<int>(
            std::count_if(m_events.begin(), m_events.end(),
                          [&](const Event& e) { return e.host == host && e.code == code; }));
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// Polls until pred holds; false on time-out.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
