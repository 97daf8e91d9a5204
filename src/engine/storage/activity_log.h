#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/storage/clock.h"
#include "engine/storage/log_sink.h"

namespace markwise {

enum class LogKind { Profile, Process };

// One of the two daily text logs in the Log folder. Each line is opened,
// appended and closed on its own, so a run that passes midnight continues in
// the next day's file and nothing is lost when the program stops.
class ActivityLog final : public LogSink {
 public:
  // Where a line shown to the operator goes (the status bar's message); may
  // be empty.
  using MessageShown = std::function<void(std::string_view)>;

  // logFolder ends with a separator.
  ActivityLog(LogKind kind, std::string logFolder, const Clock& clock, MessageShown show);

  void Write(std::string_view message, bool showInStatus) override;

  // Lines from now on go to the Log folder of another working folder (which
  // ends with a separator).
  void MoveTo(std::string logFolder);

  // The file that a line written at `time` goes to.
  std::string PathFor(const LocalTime& time) const;

 private:
  LogKind kind_;
  std::string logFolder_;
  const Clock& clock_;
  MessageShown show_;
  bool failureShown_ = false;
};

// "HH:MM:SS AM" on the 12-hour clock.
std::string FormatLogTime(const LocalTime& time);

}  // namespace markwise
