#pragma once

#include <atomic>
#include <functional>
#include <thread>

// One background request at a time, on a thread of normal priority. The job gets a flag that
// Stop() sets so that its transfer ends early; Stop() then waits for it, so an owner that
// stops its worker in its destructor is never called back afterwards.
// Owned and driven by one thread; the job runs on the worker's own.
class CWebWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& cancel)>;

    CWebWorker() = default;
    ~CWebWorker() { Stop(); }
    CWebWorker(const CWebWorker&) = delete;
    CWebWorker& operator=(const CWebWorker&) = delete;

    // Stops a job still running, then starts this one.
    void Start(Job job) {
        Stop();
        m_cancel = false;
        m_thread = std::thread([this, job = std::move(job)] { job(m_cancel); });
    }
    // Asks the job to end and waits for it.
    void Stop() {
        m_cancel = true;
        Wait();
    }
    // Waits for the job to end by itself.
    void Wait() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool HasJob() const { return m_thread.joinable(); }

private:
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
