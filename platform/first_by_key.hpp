// The first value given for each of many keys, in one table of open
// addressing sized once for all the keys it will hold: no allocation a key,
// so that the thousands of names of a batch cost a few looks each.
#pragma once

#include <bit>
#include <cstddef>
#include <functional>
#include <vector>

namespace tesmo::platform {

template <class Key, class Value, class Hash = std::hash<Key>>
class FirstByKey {
public:
    // For at most `most` keys; room is made at the first, or by makeRoom().
    explicit FirstByKey(std::size_t most) : most_(most) {}

    void makeRoom() {
        if (slots_.empty()) slots_.resize(std::bit_ceil(2 * most_ + 1));
    }
    // Keeps `value` for `key` unless the key has a value already; the value kept.
    Value& add(const Key& key, const Value& value) {
        makeRoom();
        Slot& slot = slotOf(key);
        if (!slot.used) slot = Slot{key, value, true};
        return slot.value;
    }
    // The value kept for `key`, if one is.
    Value* find(const Key& key) {
        if (slots_.empty()) return nullptr;
        Slot& slot = slotOf(key);
        return slot.used ? &slot.value : nullptr;
    }
    const Value* find(const Key& key) const { return const_cast<FirstByKey*>(this)->find(key); }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    // The slot that holds `key`, or the free one where it would go: the
    // table is never more than half full, so that one is found.
    Slot& slotOf(const Key& key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Hash{}(key) & mask;; at = (at + 1) & mask) {
            if (!slots_[at].used || slots_[at].key == key) return slots_[at];
        }
    }

    std::size_t most_;
    std::vector<Slot> slots_;
};

}  // namespace tesmo::platform
