#pragma once
// Where each pair of colliders sits in a step's list of overlaps: a flat
// table of open addressing, kept from step to step. Emptying it is one
// counter (a slot holds an entry only when stamped with the current one),
// so a step neither frees nor allocates anything once the table has grown
// to the busiest step's size.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::detail {

struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator==(const PairKey&) const = default;
};

class PairIndex {
public:
    void Clear() {
        ++stamp_;
        count_ = 0;
        if (stamp_ == 0) {  // wrapped: old stamps could read as current
            for (Slot& s : slots_) s.stamp = 0;
            stamp_ = 1;
        }
    }

    /// The index stored for `key`, storing `index` first when there is none;
    /// second is true when it was stored now.
    std::pair<size_t, bool> TryEmplace(const PairKey& key, size_t index) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Slot& s = slots_[Probe(key)];
        if (s.stamp == stamp_) return {s.index, false};
        s = {key, index, stamp_};
        ++count_;
        return {index, true};
    }

    bool Contains(const PairKey& key) const {
        return !slots_.empty() && slots_[Probe(key)].stamp == stamp_;
    }

private:
    struct Slot {
        PairKey key;
        size_t index = 0;
        uint32_t stamp = 0;
    };

    static size_t Hash(const PairKey& k) {
        return static_cast<size_t>((k.a * 0x9E3779B97F4A7C15ull ^ k.b) * 0xBF58476D1CE4E5B9ull >> 17);
    }

    // The slot holding `key`, or the empty one where it would go.
    size_t Probe(const PairKey& key) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.stamp != stamp_ || s.key == key) return i;
        }
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const uint32_t live = stamp_;
        stamp_ = 1;
        count_ = 0;
        for (const Slot& s : old)
            if (s.stamp == live) {
                slots_[Probe(s.key)] = {s.key, s.index, stamp_};
                ++count_;
            }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    uint32_t stamp_ = 1;
};

}  // namespace platform::detail
