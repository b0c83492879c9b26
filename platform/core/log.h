// The engine's log: information, warning and error lines.
//
// Every line goes to one process-wide sink (by default: standard error). Tests and the
// scenario runner swap the sink to record lines; the frame driver stamps each line with the
// scaled and real time of the frame it was written in. Logging never throws.
#pragma once

#include <functional>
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

// Records every line while alive and restores the previous sink afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Sink previous_;
};

}  // namespace engine::log
