#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Keeps every processor of this machine busy for the life of the object.
class BusyProcessors {
public:
    BusyProcessors() {
        for (long i = 0; i < ::sysconf(_SC_NPROCESSORS_ONLN); ++i) {
            m_threads.emplace_back([this] {
                uint64_t n = 0;
                while (!m_stop) {
                    n = n * 6364136223846793005u + 1;
                    asm volatile("" : "+r"(n));  // keep the loop from being optimised away
                }
            });
        }
    }
    ~BusyProcessors() { Stop(); }
    void Stop() {
        m_stop = true;
        for (auto& t : m_threads) {
            if (t.joinable()) t.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
