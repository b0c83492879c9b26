/*
 * Passes each log line through one replaceable process-wide sink. The level helpers all go through
 * write, which stamps the line from two installable clocks and calls the sink before returning.
 * Capture builds on the same swap: its constructor installs a recording sink and its destructor
 * puts the earlier one back.
 */
#include "platform/core/log.h"

#include <atomic>
#include <cstdio>

namespace engine::log {
namespace {

// Built on first use, so a line logged from another file's static initialiser already finds the
// default sink.
Sink& sink() {
    static Sink s = stderrSink();
    return s;
}
std::function<double()>& scaledClock() {
    static std::function<double()> c;
    return c;
}
std::function<double()>& realClock() {
    static std::function<double()> c;
    return c;
}

}  // namespace

const char* levelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}

Sink stderrSink() {
    return [](const Line& line) {
        std::fprintf(stderr, "[%s] %s\n", levelName(line.level), line.text.c_str());
    };
}

void write(Level level, std::string_view text) {
    Sink& s = sink();
    if (!s) return;
    // One line kept for the process, its text's room reused, so that writing a line allocates
    // nothing here. It is never freed (a line may be written while statics are destroyed); a
    // line written meanwhile from inside a sink or on another thread gets one of its own.
    static Line* const kept = new Line;
    static std::atomic<bool> busy{false};
    Line own;
    const bool mine = !busy.exchange(true, std::memory_order_acquire);
    Line& line = mine ? *kept : own;
    // Clears the flag on every way out, a throwing sink included. A nested call that got its own
    // line must leave the flag set, because the outer call still holds the kept line.
    struct Release {
        bool mine;
        ~Release() {
            if (mine) busy.store(false, std::memory_order_release);
        }
    } release{mine};
    line.level = level;
    line.text.assign(text);
    // With no clock installed the stamp is 0.
    line.time = scaledClock() ? scaledClock()() : 0.0;
    line.realTime = realClock() ? realClock()() : 0.0;
    s(line);
}

void info(std::string_view text) {
    write(Level::Info, text);
}
void warning(std::string_view text) {
    write(Level::Warning, text);
}
void error(std::string_view text) {
    write(Level::Error, text);
}

Sink setSink(Sink s) {
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setClock(std::function<double()> scaled, std::function<double()> real) {
    scaledClock() = std::move(scaled);
    realClock() = std::move(real);
}

Capture::Capture(std::size_t room) {
    lines_.resize(room);
    for (Line& l : lines_) l.text.reserve(kLineRoom);
    previous_ = setSink([this](const Line& line) { record(line); });
}

// Slots from count_ onwards are spare. With room 2, the third line grows the vector, which can
// invalidate spans taken from lines(); after clear() the next line overwrites slot 0.
void Capture::record(const Line& line) {
    if (count_ == lines_.size()) {
        lines_.emplace_back();
        lines_.back().text.reserve(kLineRoom);
    }
    Line& to = lines_[count_++];
    to.level = line.level;
    to.text.assign(line.text);
    to.time = line.time;
    to.realTime = line.realTime;
}

// Captures that overlap must end in reverse order, since each restores the sink it found.
Capture::~Capture() {
    setSink(std::move(previous_));
}

bool Capture::contains(std::string_view text) const {
    for (const Line& l : lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine::log
