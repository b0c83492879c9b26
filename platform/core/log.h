// The engine's log: information, warning and error lines.
//
// Every line goes to one process-wide sink (by default: standard error). Tests and the
// scenario runner swap the sink to record lines; the frame driver stamps each line with the
// scaled and real time of the frame it was written in. Logging never throws.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level = Level::Info;
    std::string text;
    double time = 0;      // scaled game time when written
    double realTime = 0;  // real time since start when written
};

using Sink = std::function<void(const Line&)>;

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(Level level, std::string_view text);

// Replaces the sink; returns the previous one. An empty sink drops every line.
Sink setSink(Sink sink);
// The sink that prints to standard error ("[info] ...", "[error] ...").
Sink stderrSink();

// Where line time stamps come from (the running engine installs its clock).
void setClock(std::function<double()> scaled, std::function<double()> real);

const char* levelName(Level level);

// Records every line while alive and restores the previous sink afterwards. Recorded lines
// keep their room: after clear(), and within the `room` lines made ready up front, recording
// a line of up to kLineRoom bytes allocates nothing (a run that logs in its frames).
class Capture {
  public:
    static constexpr std::size_t kLineRoom = 160;
    explicit Capture(std::size_t room = 0);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::span<const Line> lines() const { return {lines_.data(), count_}; }
    bool contains(std::string_view text) const;
    void clear() { count_ = 0; }

  private:
    void record(const Line& line);
    std::vector<Line> lines_;  // the first count_ are recorded; the rest are kept room
    std::size_t count_ = 0;
    Sink previous_;
};

}  // namespace engine::log
