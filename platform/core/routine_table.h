// The engine's tables of running routines and pending delayed calls: slot arrays addressed by
// id, so the frame driver finds an entry in constant time however many are waiting. An id
// holds the slot index in its low 32 bits and the slot's generation in its high bits; a stale
// id finds nothing. SlotTable keeps each entry at a fixed address (a routine's promise points
// at it); SlotPool keeps entries in the slots themselves, so once it has grown, adding and
// removing allocate nothing (pointers into it last until the next insert).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct RoutineState;

template <class State>
class SlotPool {
  public:
    uint64_t insert(State state) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[index];
        ++s.generation;
        s.used = true;
        s.state = std::move(state);
        ++count_;
        return (static_cast<uint64_t>(s.generation) << 32) | index;
    }
    State* find(uint64_t id) {
        return const_cast<State*>(static_cast<const SlotPool*>(this)->find(id));
    }
    const State* find(uint64_t id) const {
        const uint32_t index = static_cast<uint32_t>(id);
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.used && s.generation == static_cast<uint32_t>(id >> 32) ? &s.state : nullptr;
    }
    void erase(uint64_t id) {
        if (!find(id)) return;
        const uint32_t index = static_cast<uint32_t>(id);
        slots_[index].used = false;
        free_.push_back(index);
        --count_;
    }
    size_t size() const { return count_; }
    // Makes room for `n` entries, so that inserting and erasing up to that many allocate nothing.
    void reserve(size_t n) {
        slots_.reserve(n);
        free_.reserve(n);
    }
    size_t capacity() const { return slots_.capacity(); }
    // Visits every entry; `fn` returns true to remove it.
    template <class F>
    void eraseIf(F&& fn) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].used && fn(static_cast<const State&>(slots_[i].state))) {
                slots_[i].used = false;
                free_.push_back(i);
                --count_;
            }
    }
    template <class F>
    void forEach(F&& fn) {
        for (Slot& s : slots_)
            if (s.used) fn(s.state);
    }
    void clear() {
        slots_.clear();
        free_.clear();
        count_ = 0;
    }
    template <class F>
    bool any(F&& fn) const {
        for (const Slot& s : slots_)
            if (s.used && fn(s.state)) return true;
        return false;
    }

  private:
    struct Slot {
        uint32_t generation = 0;
        bool used = false;
        State state{};
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t count_ = 0;
};

template <class State>
class SlotTable {
  public:
    // Stores `state` and returns its id (never 0).
    uint64_t insert(std::unique_ptr<State> state) { return pool_.insert(std::move(state)); }
    State* find(uint64_t id) const {
        const auto* p = pool_.find(id);
        return p ? p->get() : nullptr;
    }
    void erase(uint64_t id) {
        if (auto* p = pool_.find(id)) {
            p->reset();
            pool_.erase(id);
        }
    }
    size_t size() const { return pool_.size(); }
    void reserve(size_t n) { pool_.reserve(n); }
    size_t capacity() const { return pool_.capacity(); }
    template <class F>
    void forEach(F&& fn) {
        pool_.forEach([&](std::unique_ptr<State>& s) { fn(*s); });
    }
    void clear() { pool_.clear(); }

  private:
    SlotPool<std::unique_ptr<State>> pool_;
};

}  // namespace engine
