// The session: the one owner of what a run of the game keeps across its scenes and engines.
//
// It holds the type registry, the random source, the engine running in it, and its parts: the
// state that engine modules and the game keep for the whole run (the asset libraries, the save
// store, the advert record, the driving settings, the cross-scene selections). Every mode of
// the app makes one (window, offscreen, headless, demo, scenario runner, page) and each test
// gets a fresh one from its fixture, so no run or test ever sees another's state.
//
// Sessions nest: a session is current from when it is made until it ends, when the one that
// was current before comes back. An Engine runs in the session current when it is made;
// components reach it through their engine (engine().session()). The static faces of the
// packages the game calls by their own names (PrefsStore, AdService, VehiclePhysics, random())
// speak to the current session. Code that runs outside every session (a tool's set-up) gets the
// process's own one, made on first use.
//
// part<T>() makes a T (default-constructed) on its first use and keeps it until the session
// ends; parts go in reverse order of making, after the session's engine is gone. A PartValue
// gives one value of a part a static name, as the game spells it (`Garage::_index`). Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/registry.h"

namespace engine {

class Engine;
class RandomSource;

namespace part_slot {
size_t next();
template <class T>
size_t of() {
    static const size_t slot = next();
    return slot;
}
}  // namespace part_slot

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session made most recently that has not ended (the process's own when none is).
    static Session& current();

    TypeRegistry& types() { return types_; }
    const TypeRegistry& types() const { return types_; }

    // Seeded from the system's entropy until one is given, so play differs between runs.
    // A reference stays valid until the next setRandom / seedRandom.
    RandomSource& random();
    void setRandom(std::shared_ptr<RandomSource> source);  // null: a fresh entropy-seeded one
    void seedRandom(uint64_t seed);

    // The engine made most recently in this session, while it lives (null otherwise).
    Engine* engine() const { return engine_; }

    template <class T>
    T& part() {
        const size_t slot = part_slot::of<T>();
        if (slot < slots_.size() && slots_[slot]) return *static_cast<T*>(slots_[slot]);
        auto made = std::make_shared<T>();
        T& ref = *made;
        addPart(slot, std::static_pointer_cast<void>(std::move(made)));
        return ref;
    }
    // part<T>() shared, for a holder that may outlive the session (it then sees it gone).
    template <class T>
    std::shared_ptr<T> sharedPart() {
        part<T>();
        for (auto& [slot, held] : parts_)
            if (slot == part_slot::of<T>()) return std::static_pointer_cast<T>(held);
        return nullptr;
    }
    template <class T>
    T* findPart() const {
        const size_t slot = part_slot::of<T>();
        return slot < slots_.size() ? static_cast<T*>(slots_[slot]) : nullptr;
    }

  private:
    friend class Engine;
    void engineMade(Engine& e) { engine_ = &e; }
    void engineGone(Engine& e) {
        if (engine_ == &e) engine_ = nullptr;
    }
    void addPart(size_t slot, std::shared_ptr<void> part);

    Session* before_ = nullptr;  // current when this one was made
    TypeRegistry types_;
    std::shared_ptr<RandomSource> random_;
    Engine* engine_ = nullptr;
    std::vector<std::pair<size_t, std::shared_ptr<void>>> parts_;  // as made
    std::vector<void*> slots_;                                     // by part_slot
};

// A static name for one value of a session part: it reads and writes the current session's
// value, and reads as a T& wherever one is expected.
//   struct Chosen { int level = 0; };
//   static constexpr engine::PartValue<&Chosen::level> LevelNo{};
//   LevelNo = 3; int n = LevelNo; ++LevelNo;
template <class>
struct PartMember;
template <class P, class T>
struct PartMember<T P::*> {
    using Part = P;
    using Type = T;
};

template <auto Member>
struct PartValue {
    using Part = typename PartMember<decltype(Member)>::Part;
    using Type = typename PartMember<decltype(Member)>::Type;

    Type& get() const { return Session::current().part<Part>().*Member; }
    operator Type&() const { return get(); }
    const PartValue& operator=(const Type& v) const {
        get() = v;
        return *this;
    }
    const PartValue& operator+=(const Type& v) const {
        get() += v;
        return *this;
    }
    const PartValue& operator-=(const Type& v) const {
        get() -= v;
        return *this;
    }
};

}  // namespace engine
