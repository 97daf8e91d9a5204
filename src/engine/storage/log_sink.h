#pragma once

#include <string_view>

namespace markwise {

// One of the two daily activity logs, as the operations that report to it see it.
// showInStatus also puts the message into the status bar's "Message" panel.
struct LogSink {
  virtual void Write(std::string_view message, bool showInStatus) = 0;
  virtual ~LogSink() = default;
};

struct NullLogSink final : LogSink {
  void Write(std::string_view, bool) override {}
};

}  // namespace markwise
