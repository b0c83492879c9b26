#include "platform/core/log.h"

#include <cstdio>

namespace engine::log {
namespace {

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
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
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
    Line line{level, std::string(text), scaledClock() ? scaledClock()() : 0.0,
              realClock() ? realClock()() : 0.0};
    s(line);
}

void info(std::string_view text) { write(Level::Info, text); }
void warning(std::string_view text) { write(Level::Warning, text); }
void error(std::string_view text) { write(Level::Error, text); }

Sink setSink(Sink s) {
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setClock(std::function<double()> scaled, std::function<double()> real) {
    scaledClock() = std::move(scaled);
    realClock() = std::move(real);
}

Capture::Capture() {
    previous_ = setSink([this](const Line& line) { lines_.push_back(line); });
}

Capture::~Capture() { setSink(std::move(previous_)); }

bool Capture::contains(std::string_view text) const {
    for (const Line& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine::log
