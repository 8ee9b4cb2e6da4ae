/*
 * Drains the outbox to an HTTP collector on a background thread, deleting rows once they are
 * acknowledged or given up as malformed. Run sleeps until the Notify count differs from the one it
 * last saw, then posts the oldest rows through SendBatch until none are left. A larger batch
 * answered with 400 goes to SendHalves, which narrows it down to the bad events; other failures
 * lead to a growing pause. The mutex guards the stop flag and the Notify count, while the totals
 * are atomics and can be read without it.
 */
#include "platform/analyticsclients/uploader.h"

#include <algorithm>

#include "platform/core/debug.h"

namespace platform {
namespace {

// Cuts to tenths rather than rounding and leaves out a zero tenth: 1000 ms gives "1 s", 1250 ms
// gives "1.2 s".
std::string Seconds(std::chrono::milliseconds ms) {
    const auto whole = ms.count() / 1000;
    const auto tenths = (ms.count() % 1000) / 100;
    return std::to_string(whole) + (tenths ? "." + std::to_string(tenths) : "") + " s";
}

}  // namespace

std::string WithoutUserInfo(const std::string& url) {
    const auto scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

AnalyticsUploader::AnalyticsUploader(AnalyticsOutbox& outbox, UploaderOptions options)
    : outbox_(outbox), options_(std::move(options)), shownUrl_(WithoutUserInfo(options_.collectorUrl)) {
    // The limits are settled before the thread starts, since Run reads them without a lock. A
    // first retry of zero would stay zero however often it was doubled, so failed tries would
    // follow each other without a pause.
    options_.batchSize = std::max<std::size_t>(options_.batchSize, 1);
    options_.firstRetry = std::max(options_.firstRetry, std::chrono::milliseconds(1));
    options_.maxRetry = std::max(options_.maxRetry, options_.firstRetry);
    if (options_.collectorUrl.empty()) return;
    thread_ = std::thread([this] { Run(); });
}

AnalyticsUploader::~AnalyticsUploader() { Stop(); }

void AnalyticsUploader::Notify() {
    {
        std::lock_guard lock(mutex_);
        // A count rather than a flag: Run compares it with its own copy, so several calls during
        // one round cost a single further look, and none is lost.
        ++appended_;
    }
    wake_.notify_one();
}

void AnalyticsUploader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Not joinable when no collector was configured or after an earlier Stop, which makes repeated
    // calls harmless.
    if (thread_.joinable()) thread_.join();
}

bool AnalyticsUploader::SendBatch(const std::vector<OutboxEvent>& batch, long& status, std::string& error) {
    std::string body = "[";
    for (const OutboxEvent& e : batch) {
        if (body.size() > 1) body += ',';
        body += e.ToJson();
    }
    body += ']';
    auto request = WebRequest::Post(options_.collectorUrl, std::move(body), "application/json", options_.request);
    request->Send();
    // In slices, so that Stop() is never held up by a silent collector.
    while (!request->Wait(50)) {
        std::lock_guard lock(mutex_);
        // Leaves `status` and `error` as they were, so callers must check `stopping_` before they
        // judge the status.
        if (stopping_) return false;  // the request is dropped with it
    }
    status = request->ResponseCode();
    error = request->Error();
    if (request->Result() == WebRequestResult::ConnectionError) return false;
    if (status >= 200 && status < 300) return true;
    if (error.empty()) error = "HTTP " + std::to_string(status);
    return false;
}

void AnalyticsUploader::Taken(const std::vector<OutboxEvent>& batch) {
    // Rows dropped meanwhile for room count as gone already. Counted before
    // they leave the outbox: whoever sees it empty sees them counted.
    std::vector<std::int64_t> ids;
    ids.reserve(batch.size());
    for (const OutboxEvent& e : batch) ids.push_back(e.id);
    sent_ += static_cast<std::int64_t>(batch.size());
    outbox_.Delete(ids);
}

AnalyticsUploader::Split AnalyticsUploader::SendHalves(const std::vector<OutboxEvent>& batch,
                                                       std::vector<OutboxEvent>& refused, bool& tookSome,
                                                       std::string& error) {
    // Needs at least two events; a single one would come back whole as the second half and recurse
    // without end. With four events of which the third is bad, [1,2] is taken, [3,4] is refused,
    // [3] lands in `refused` and [4] is taken.
    const auto middle = batch.begin() + static_cast<std::ptrdiff_t>(batch.size() / 2);
    for (const std::vector<OutboxEvent>& half :
         {std::vector<OutboxEvent>(batch.begin(), middle), std::vector<OutboxEvent>(middle, batch.end())}) {
        long status = 0;
        if (SendBatch(half, status, error)) {
            Taken(half);
            tookSome = true;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return Split::Stopped;
        }
        // Halves taken before this point are already out of the outbox; the events in `refused`
        // are still in it, and Run keeps them for a later try.
        if (status != 400) return Split::Failed;
        if (half.size() == 1) {
            refused.push_back(half.front());
            continue;
        }
        // `refused` is shared by the whole recursion, so an inner call can report Refused because
        // of an event found earlier. Both results mean only that the search may go on.
        if (const Split inner = SendHalves(half, refused, tookSome, error); inner != Split::Refused && inner != Split::Sent)
            return inner;
    }
    return refused.empty() ? Split::Sent : Split::Refused;
}

void AnalyticsUploader::Run() {
    std::uint64_t seen = 0;
    std::chrono::milliseconds pause = options_.firstRetry;
    std::size_t batchSize = options_.batchSize;
    bool failing = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || appended_ != seen; });
            if (stopping_) return;
            // Copied before the outbox is read: a Notify during the sending makes the counts
            // differ again and brings another look.
            seen = appended_;
        }
        for (;;) {
            const std::vector<OutboxEvent> batch = outbox_.Oldest(batchSize);
            if (batch.empty()) break;
            long status = 0;
            std::string error;
            const bool taken = SendBatch(batch, status, error);
            {
                std::lock_guard lock(mutex_);
                // An acknowledged batch is still deleted while stopping, or the next run would
                // send it again.
                if (stopping_ && !taken) return;
            }
            if (taken) {
                if (failing) Debug::Log("Analytics collector " + shownUrl_ + " takes events again");
                Taken(batch);
                failing = false;
                pause = options_.firstRetry;
                continue;
            }
            ++failed_;
            if (status == 400) {
                std::vector<OutboxEvent> refused;
                bool tookSome = false;
                // A copy, so that `error` keeps the answer to the whole batch for the warning
                // further down.
                std::string reason = error;
                const Split split =
                    batch.size() > 1 ? SendHalves(batch, refused, tookSome, reason) : Split::Refused;
                if (split == Split::Stopped) return;
                if (split != Split::Failed) {
                    if (batch.size() == 1) refused = batch;
                    if (tookSome || sent_ > 0) {
                        // The collector takes events, only not these: keeping
                        // them would block every later one.
                        std::vector<std::int64_t> ids;
                        for (const OutboxEvent& e : refused) ids.push_back(e.id);
                        dropped_ += static_cast<std::int64_t>(ids.size());
                        Debug::LogWarning("Analytics collector " + shownUrl_ + " refused " +
                                          std::to_string(ids.size()) + (ids.size() == 1 ? " event" : " events") +
                                          " as malformed (" + reason + "); dropped, the first: " +
                                          refused.front().ToJson());
                        outbox_.Delete(ids);
                        continue;
                    }
                }
            }
            // The smaller size holds until the thread ends: 100, 50, 25, 12, 6, 3, 1.
            if (status == 413 && batchSize > 1) batchSize = std::max<std::size_t>(batchSize / 2, 1);
            if (!failing)
                Debug::LogWarning("Analytics collector " + shownUrl_ + " did not take " +
                                  std::to_string(batch.size()) + " events (" + error +
                                  "); they stay in the outbox and go again in " + Seconds(pause) +
                                  ", then less and less often");
            failing = true;
            std::unique_lock lock(mutex_);
            // Waits only for a stop, so a Notify does not cut the pause short.
            if (wake_.wait_for(lock, pause, [&] { return stopping_; })) return;
            seen = appended_;
            // With the default limits the pauses run 1, 2, 4, 8, 16, 32 and then 60 seconds, until
            // a whole batch is taken.
            pause = std::min(pause * 2, options_.maxRetry);
        }
    }
}

}  // namespace platform
