#pragma once

namespace markwise {

// Lets the window handle what happened while a long operation kept it busy:
// repaints and clicks (the "Stop" button among them) run once, then control returns.
struct EventPump {
  virtual void ProcessPendingEvents() = 0;
  virtual ~EventPump() = default;
};

}  // namespace markwise
