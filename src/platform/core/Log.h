#pragma once
// The engine log: info, warning and error lines with exact UTF-8 texts.
// Lines go to every installed sink; a LogCapture collects them in tests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Format.h"

namespace eng {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {

void write(LogLevel level, std::string_view text);
inline void info(std::string_view text) { write(LogLevel::Info, text); }
inline void warning(std::string_view text) { write(LogLevel::Warning, text); }
inline void error(std::string_view text) { write(LogLevel::Error, text); }
template <class... A>
void info(std::string_view pattern, const A&... a) { write(LogLevel::Info, format(pattern, a...)); }
template <class... A>
void warning(std::string_view pattern, const A&... a) { write(LogLevel::Warning, format(pattern, a...)); }
template <class... A>
void error(std::string_view pattern, const A&... a) { write(LogLevel::Error, format(pattern, a...)); }

using Sink = std::function<void(const LogLine&)>;
// Returns an id for removeSink.
int addSink(Sink sink);
void removeSink(int id);
// Lines below this level are dropped before reaching any sink.
void setMinimumLevel(LogLevel level);
LogLevel minimumLevel();
const char* levelName(LogLevel level);

}  // namespace log

// Collects every line written while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  bool contains(std::string_view text, LogLevel level) const;
  bool contains(std::string_view text) const;
  int count(std::string_view text) const;
  int countLevel(LogLevel level) const;
  void clear() { lines_.clear(); }
  std::string dump() const;

 private:
  int id_;
  std::vector<LogLine> lines_;
};

}  // namespace eng
