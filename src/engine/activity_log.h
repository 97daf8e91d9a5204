#pragma once

#include <string>
#include <string_view>

#include "engine/clock.h"
#include "engine/log_sink.h"
#include "engine/operator_feedback.h"

namespace markwise {

enum class LogKind { Profile, Process };

// One of the two daily text logs in the Log folder. Each line is opened,
// appended and closed on its own, so a run that passes midnight continues in
// the next day's file and nothing is lost when the program stops.
class ActivityLog final : public LogSink {
 public:
  // logFolder ends with a separator; status may be null.
  ActivityLog(LogKind kind, std::string logFolder, const Clock& clock, StatusBar* status);

  void Write(std::string_view message, bool showInStatus) override;

  // The file that a line written at `time` goes to.
  std::string PathFor(const LocalTime& time) const;

 private:
  LogKind kind_;
  std::string logFolder_;
  const Clock& clock_;
  StatusBar* status_;
  bool failureShown_ = false;
};

// "HH:MM:SS AM" on the 12-hour clock.
std::string FormatLogTime(const LocalTime& time);

}  // namespace markwise
