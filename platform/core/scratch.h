// Scratch storage that hot paths keep between calls, so that a steady frame allocates nothing.
//
//   Scratch<std::vector<Binding>> calls(callScratch_, calling_);
//   *calls = list;  // copy-assigning reuses the room of the elements too
//
// The kept object is handed out as the last call left it (clear or assign it); a nested call
// (while `busy` is set) gets an object of its own instead, so re-entering the same path never
// clobbers the outer call's contents.
#pragma once

#include <cstddef>
#include <optional>

namespace engine {

template <class T>
class Scratch {
  public:
    Scratch(T& kept, bool& busy)
        : busy_(busy), nested_(busy), use_(nested_ ? own_.emplace() : kept) {
        busy_ = true;
    }
    ~Scratch() {
        if (!nested_) busy_ = false;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    T& operator*() { return use_; }
    T* operator->() { return &use_; }

  private:
    bool& busy_;
    const bool nested_;
    std::optional<T> own_;  // made only for a nested call: the common one costs nothing
    T& use_;
};

// Copies `from` into the first elements of `into`, which never shrinks: elements keep their
// room (texts of bindings) however the lengths of successive lists differ. Returns the count.
template <class Vector>
size_t copyKeepingRoom(Vector& into, const Vector& from) {
    if (into.size() < from.size()) into.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) into[i] = from[i];
    return from.size();
}

}  // namespace engine
