#pragma once
// Timed waits of routines, bucketed by due time so that a frame costs only
// the waits that end in it (a heap would pay log n per wait). Slots are
// 1/128 s wide; waits beyond the wheel's horizon wait in an overflow heap.
// Within a slot, waits end in the order they were registered.
#include <cmath>
#include <cstdint>
#include <queue>
#include <vector>

namespace platform::detail {

struct TimedEntry {
    double due;
    uint32_t slot;
    uint32_t generation;
};

class TimerWheel {
public:
    static constexpr double kQuantum = 1.0 / 128.0;
    static constexpr int64_t kSlots = 1024;  // 8 seconds

    void Add(const TimedEntry& e) {
        const int64_t k = SlotOf(e.due);
        if (k < cursor_) {
            wheel_[static_cast<size_t>(cursor_ % kSlots)].push_back(e);
        } else if (k - cursor_ < kSlots) {
            wheel_[static_cast<size_t>(k % kSlots)].push_back(e);
        } else {
            overflow_.push(e);
        }
        ++count_;
    }

    /// Calls `fn(entry)` for every wait due at `now`; `fn` may add waits.
    template <class Fn>
    void Expire(double now, Fn&& fn) {
        if (count_ == 0) {
            cursor_ = std::max(cursor_, SlotOf(now));
            return;
        }
        const int64_t last = SlotOf(now);
        for (; cursor_ <= last; ++cursor_) {
            // Pull the overflow waits that now fit in the wheel.
            while (!overflow_.empty() && SlotOf(overflow_.top().due) - cursor_ < kSlots) {
                const TimedEntry e = overflow_.top();
                overflow_.pop();
                const int64_t k = std::max(SlotOf(e.due), cursor_);
                wheel_[static_cast<size_t>(k % kSlots)].push_back(e);
            }
            auto& bucket = wheel_[static_cast<size_t>(cursor_ % kSlots)];
            if (bucket.empty()) continue;
            scratch_.clear();
            scratch_.swap(bucket);
            for (const TimedEntry& e : scratch_) {
                if (e.due <= now) {
                    --count_;
                    fn(e);
                } else {
                    bucket.push_back(e);  // the slot of `now`, not due yet
                }
            }
            if (cursor_ == last) break;  // keep the cursor on the slot of `now`
        }
    }

    size_t size() const { return count_; }

private:
    static int64_t SlotOf(double t) { return static_cast<int64_t>(std::floor(t / kQuantum)); }
    struct Later {
        bool operator()(const TimedEntry& a, const TimedEntry& b) const { return a.due > b.due; }
    };

    std::vector<std::vector<TimedEntry>> wheel_ = std::vector<std::vector<TimedEntry>>(kSlots);
    std::priority_queue<TimedEntry, std::vector<TimedEntry>, Later> overflow_;
    std::vector<TimedEntry> scratch_;
    int64_t cursor_ = 0;
    size_t count_ = 0;
};

}  // namespace platform::detail
