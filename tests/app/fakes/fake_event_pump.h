#pragma once

#include <deque>
#include <functional>
#include <string>

#include "app/event_pump.h"
#include "app/fakes/transcript.h"

namespace markwise::fakes {

// The window's event queue. Post queues what the operator does while a long
// operation runs (a "Stop" click, say); the next ProcessPendingEvents runs what
// was queued before it, in order.
class FakeEventPump final : public EventPump, public Recorder {
 public:
  explicit FakeEventPump(std::string name = "EventPump") : Recorder(std::move(name)) {}
  FakeEventPump(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  int rounds = 0;

  void Post(std::function<void()> event) { pending_.push_back(std::move(event)); }
  // Queues an event for the given round, counted from 1 over the pump's life.
  void PostAtRound(int round, std::function<void()> event) {
    later_.push_back({round, std::move(event)});
  }

  void ProcessPendingEvents() override {
    Record("ProcessPendingEvents");
    ++rounds;
    for (auto it = later_.begin(); it != later_.end();) {
      if (it->first == rounds) {
        pending_.push_back(std::move(it->second));
        it = later_.erase(it);
      } else {
        ++it;
      }
    }
    std::deque<std::function<void()>> now;
    now.swap(pending_);
    for (auto& event : now) event();
  }

 private:
  std::deque<std::function<void()>> pending_;
  std::deque<std::pair<int, std::function<void()>>> later_;
};

}  // namespace markwise::fakes
