// Non-owning references to scene objects and components.
//
// A Ref reads as empty once its target has been destroyed (removed at the end of a frame, or
// with its scene), so a component may keep references in its fields without owning them.
// Every object and component carries a life token; the Ref holds a weak reference to it.
#pragma once

#include <memory>

namespace engine {

// Owned by each object and component; expires when the target is destroyed.
using LifeToken = std::shared_ptr<const void>;

// A new token, its control block from recycled storage (copies and routines make and drop
// many).
LifeToken makeLifeToken();

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, const LifeToken& token) : ptr_(target), life_(token) {
        if (!target) life_.reset();
    }
    // A Ref to a derived type converts to a Ref to its base.
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.get()), life_(other.token()) {}

    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the Ref was set to something that no longer exists.
    bool dangling() const { return ptr_ != nullptr && life_.expired(); }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    const std::weak_ptr<const void>& token() const { return life_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    template <class U>
    friend class Ref;
    Ref(T* target, const std::weak_ptr<const void>& token) : ptr_(target), life_(token) {}

    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace engine
