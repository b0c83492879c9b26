// Scratch storage that hot paths keep between calls, so that a steady frame allocates nothing.
//
//   Scratch<std::vector<Binding>> calls(callScratch_, calling_);
//   *calls = list;  // copy-assigning reuses the room of the elements too
//
// The kept object is handed out as the last call left it (clear or assign it); a nested call
// (while `busy` is set) gets an object of its own instead, so re-entering the same path never
// clobbers the outer call's contents.
#pragma once

namespace engine {

template <class T>
class Scratch {
public:
    Scratch(T& kept, bool& busy) : busy_(busy), nested_(busy), use_(nested_ ? own_ : kept) {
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
    T own_;
    T& use_;
};

}  // namespace engine
