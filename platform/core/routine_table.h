// The engine's table of running routines: a slot array addressed by id, so the frame driver
// finds a routine in constant time however many are waiting. An id holds the slot index in
// its low 32 bits and the slot's generation in its high bits; a stale id finds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct RoutineState;

template <class State>
class SlotTable {
public:
    // Stores `state` and returns its id (never 0).
    uint64_t insert(std::unique_ptr<State> state) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        Slot& s = slots_[index];
        ++s.generation;
        s.state = std::move(state);
        ++count_;
        return (static_cast<uint64_t>(s.generation) << 32) | index;
    }
    State* find(uint64_t id) const {
        const uint32_t index = static_cast<uint32_t>(id);
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.state && s.generation == static_cast<uint32_t>(id >> 32) ? s.state.get() : nullptr;
    }
    void erase(uint64_t id) {
        if (!find(id)) return;
        const uint32_t index = static_cast<uint32_t>(id);
        slots_[index].state.reset();
        free_.push_back(index);
        --count_;
    }
    size_t size() const { return count_; }
    template <class F>
    void forEach(F&& fn) {
        for (auto& s : slots_)
            if (s.state) fn(*s.state);
    }
    void clear() {
        slots_.clear();
        free_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<State> state;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t count_ = 0;
};

}  // namespace engine
