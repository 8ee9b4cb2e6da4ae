#pragma once
// The analytics uploader: a background thread that sends the outbox to a
// collector and removes what the collector took.
//
// What it sends: HTTP POST of a JSON array of at most `batchSize` events,
// oldest first, each element as OutboxEvent::ToJson, with the header
// "Content-Type: application/json". What it reads back: only the status. A
// 2xx acknowledges the whole batch, which is then deleted from the outbox
// and never sent again; anything else (an error status, a redirect, no
// answer, a dropped connection, the time limit) leaves every event in the
// outbox, and the batch goes again after a pause that starts at
// `firstRetry` and doubles up to `maxRetry`. A 413 also halves the batch for
// the next try. A 400 says the collector will never take the batch as it is:
// its halves are sent in turn, down to single events, and an event refused
// alone is dropped (one warning per batch) once the collector took another
// part, so one bad event cannot hold the rest back for ever; a collector
// that refuses every part keeps them all, as in an outage. The outbox
// outlives the run, so retries go on in later runs.
//
// What it may change: the outbox rows it sent and had acknowledged. It logs
// one warning when the collector stops taking events and one line when it
// takes them again, never one per try. The collector's address is logged
// without any user name or password it carries.
//
// Threading: the game's frame never waits for it. Notify() and the outbox
// calls take a lock for one SQLite statement at most; the thread holds no
// lock while a request is in flight. Stop() returns within about 50 ms, an
// unanswered request abandoned (its events stay in the outbox).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/analyticsclients/outbox.h"
#include "platform/net/web_request.h"

namespace platform {

struct UploaderOptions {
    /// http or https address of the collector; the uploader does nothing
    /// without one.
    std::string collectorUrl;
    std::size_t batchSize = 100;
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds maxRetry{60'000};
    /// Limits of each POST. Redirects are not followed: a collector answers
    /// for itself.
    WebRequestOptions request = [] {
        WebRequestOptions o;
        o.connectTimeoutMs = 3000;
        o.totalTimeoutMs = 10'000;
        o.maxRedirects = 0;
        o.maxBodyBytes = 64 * 1024;  // the answer's body is not read
        return o;
    }();
};

class AnalyticsUploader {
public:
    /// Starts the thread, which sends whatever the outbox already holds.
    /// `outbox` must outlive the uploader.
    AnalyticsUploader(AnalyticsOutbox& outbox, UploaderOptions options);
    /// Stop().
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    /// Events were appended: send them unless a retry pause is running.
    void Notify();
    /// Ends the thread; idempotent.
    void Stop();

    /// Events acknowledged by the collector so far.
    std::int64_t sentEvents() const { return sent_.load(); }
    /// Tries that ended without an acknowledgement so far.
    std::int64_t failedTries() const { return failed_.load(); }
    /// Events dropped because the collector refused them alone (400).
    std::int64_t droppedEvents() const { return dropped_.load(); }

private:
    void Run();
    /// One POST of the oldest events; true when the collector took them.
    bool SendBatch(const std::vector<OutboxEvent>& batch, long& status, std::string& error);
    enum class Split { Sent, Refused, Failed, Stopped };
    /// After a 400: sends the halves of `batch` in turn, deleting what is
    /// taken and collecting in `refused` the events refused alone. Failed
    /// when an answer other than 2xx or 400 came (an outage: the rest stays).
    Split SendHalves(const std::vector<OutboxEvent>& batch, std::vector<OutboxEvent>& refused, bool& tookSome,
                     std::string& error);
    void Taken(const std::vector<OutboxEvent>& batch);

    AnalyticsOutbox& outbox_;
    UploaderOptions options_;
    std::string shownUrl_;  // for log lines

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t appended_ = 1;  // Notify count; starts ahead so the first look happens

    std::atomic<std::int64_t> sent_{0};
    std::atomic<std::int64_t> failed_{0};
    std::atomic<std::int64_t> dropped_{0};
    std::thread thread_;
};

/// `url` without the "user:password@" part of its authority.
std::string WithoutUserInfo(const std::string& url);

}  // namespace platform
