#include "platform/core/session.h"

#include <atomic>

#include "platform/core/random.h"

namespace engine {

namespace {
Session* gTop = nullptr;  // the current session
}  // namespace

size_t part_slot::next() {
    static std::atomic<size_t> count{0};
    return count++;
}

Session::Session() : before_(gTop) {
    gTop = this;
}

Session::~Session() {
    // Last made first: a part that is going may still look up the ones made before it.
    while (!parts_.empty()) {
        std::shared_ptr<void> going = std::move(parts_.back().second);
        slots_[parts_.back().first] = nullptr;
        parts_.pop_back();
        going.reset();
    }
    random_.reset();
    // Sessions normally end in reverse order of making; one that ends out of turn is taken
    // out of the chain where it sits.
    if (gTop == this) {
        gTop = before_;
        return;
    }
    for (Session* s = gTop; s; s = s->before_)
        if (s->before_ == this) {
            s->before_ = before_;
            return;
        }
}

Session& Session::current() {
    if (!gTop) {
        // The process's own, for code outside every session; it lasts until the process ends.
        static Session* own = new Session();
        if (!gTop) gTop = own;
    }
    return *gTop;
}

RandomSource& Session::random() {
    if (!random_) random_ = std::make_shared<SeededRandom>(entropySeed());
    return *random_;
}

void Session::setRandom(std::shared_ptr<RandomSource> source) {
    random_ = std::move(source);
}

void Session::seedRandom(uint64_t seed) {
    random_ = std::make_shared<SeededRandom>(seed);
}

void Session::addPart(size_t slot, std::shared_ptr<void> part) {
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    slots_[slot] = part.get();
    parts_.emplace_back(slot, std::move(part));
}

}  // namespace engine
