#include "engine/storage/activity_log.h"

#include "engine/storage/safe_names.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace markwise {

namespace {

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string_view NamePiece(LogKind kind) {
  // The piece starts with its own separator; the doubled one is harmless.
  return kind == LogKind::Profile ? "/MarkwiseVerariz-Profile-" : "/MarkwiseVerariz-Process-";
}

bool AppendLine(const std::string& path, const std::string& line) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"),
                                                       &std::fclose);
  if (!file) return false;
  if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) return false;
  return std::fclose(file.release()) == 0;
}

}  // namespace

std::string FormatLogTime(const LocalTime& time) {
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  return TwoDigits(hour12) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second) +
         (time.hour < 12 ? " AM" : " PM");
}

ActivityLog::ActivityLog(LogKind kind, std::string logFolder, const Clock& clock, MessageShown show)
    : kind_(kind), logFolder_(std::move(logFolder)), clock_(clock), show_(std::move(show)) {}

std::string ActivityLog::PathFor(const LocalTime& time) const {
  return logFolder_ + std::string(NamePiece(kind_)) + std::to_string(time.year) +
         TwoDigits(time.month) + TwoDigits(time.day) + ".Log";
}

void ActivityLog::MoveTo(std::string logFolder) {
  logFolder_ = std::move(logFolder);
  failureShown_ = false;
}

void ActivityLog::Write(std::string_view message, bool showInStatus) {
  if (showInStatus && show_) show_(message);
  const LocalTime now = clock_.Now();
  std::string line = FormatLogTime(now);
  line += ' ';
  // A page name is outside text: escaped, a CR LF in it cannot forge a line.
  line += EscapedText(message);
  line += "\r\n";
  const std::string path = PathFor(now);
  if (AppendLine(path, line)) {
    failureShown_ = false;
    return;
  }
  // Said once per spell of failures, so a missing folder does not flood the
  // bar; a line echoed in the bar has just covered the note, so it comes back.
  if ((!failureShown_ || showInStatus) && show_) show_("The log could not be written: " + path);
  failureShown_ = true;
}

}  // namespace markwise
