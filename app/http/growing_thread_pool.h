#pragma once
// The connection threads of the maker's services (http_service.h), given to
// httplib::Server through its public `new_task_queue`: a task (one
// connection, served to its end) gets a thread at once, a new one when every
// thread is busy, up to `maxThreads`; beyond that tasks wait for the first
// thread to finish. A fixed pool would
// let a few hundred clients that connect and send nothing hold every thread
// while a real request waits behind them; here they only cost a thread each
// until their idle time limit closes them.
//
// Threads are kept once started (a burst's threads serve the next burst) and
// joined by shutdown(), which first runs every task still waiting, so that
// each connection handed over is closed by its own task.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace app::http {

class GrowingThreadPool final : public httplib::TaskQueue {
public:
    explicit GrowingThreadPool(std::size_t maxThreads);
    ~GrowingThreadPool() override;  ///< shuts down
    GrowingThreadPool(const GrowingThreadPool&) = delete;
    GrowingThreadPool& operator=(const GrowingThreadPool&) = delete;

    /// Any thread. After shutdown() a task runs on the caller's thread.
    void enqueue(std::function<void()> task) override;
    /// Runs the waiting tasks, then joins every thread. Safe to call twice.
    void shutdown() override;

private:
    void Work();

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;  // threads waiting for a task
    bool stopping_ = false;
};

}  // namespace app::http
