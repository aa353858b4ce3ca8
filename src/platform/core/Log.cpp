/*
 * Passes each line at or above the minimum level to the registered sinks, in the order they were
 * added. One state behind a mutex holds the sinks, the next id and the level. LogCapture is such a
 * sink, registered by its constructor and removed by its destructor.
 */
#include "platform/core/Log.h"

#include <mutex>

namespace eng {
namespace log {
namespace {
struct State {
  std::mutex mutex;
  std::vector<std::pair<int, Sink>> sinks;
  int nextId = 1;
  LogLevel minimum = LogLevel::Info;
};
// Built on first use, so logging already works while other static objects are being constructed.
State& state() {
  static State s;
  return s;
}
}  // namespace

void write(LogLevel level, std::string_view text) {
  State& s = state();
  // Sinks are called from a copy after the lock is released, so a sink may itself log or add and
  // remove sinks without deadlock. One added during delivery gets later lines only.
  std::vector<std::pair<int, Sink>> sinks;
  {
    std::lock_guard lock(s.mutex);
    if (level < s.minimum) return;
    sinks = s.sinks;
  }
  LogLine line{level, std::string(text)};
  for (auto& [id, sink] : sinks) sink(line);
}

int addSink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void removeSink(int id) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // An unknown id removes nothing.
  std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void setMinimumLevel(LogLevel level) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.minimum = level;
}

LogLevel minimumLevel() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.minimum;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace log

LogCapture::LogCapture() {
  // The sink keeps a pointer to this object, which must therefore stay in place until the
  // destructor removes it.
  id_ = log::addSink([this](const LogLine& l) { lines_.push_back(l); });
}
LogCapture::~LogCapture() { log::removeSink(id_); }

// Compares the whole text, not a part of it.
bool LogCapture::contains(std::string_view text, LogLevel level) const {
  for (auto& l : lines_)
    if (l.level == level && l.text == text) return true;
  return false;
}
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
int LogCapture::count(std::string_view text) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text == text) ++n;
  return n;
}
int LogCapture::countLevel(LogLevel level) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.level == level) ++n;
  return n;
}
std::string LogCapture::dump() const {
  std::string s;
  for (auto& l : lines_) s += std::string("[") + log::levelName(l.level) + "] " + l.text + "\n";
  return s;
}

}  // namespace eng
