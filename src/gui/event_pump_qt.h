#pragma once

#include <QCoreApplication>

#include "app/event_pump.h"

namespace markwise {

// Lets the window repaint and take clicks ("Stop") during a long operation.
class QtEventPump final : public EventPump {
 public:
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
};

}  // namespace markwise
