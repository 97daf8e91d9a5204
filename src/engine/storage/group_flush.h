#pragma once

#include <future>
#include <memory>
#include <vector>

#include "engine/analysis/expected.h"
#include "engine/storage/durable_group.h"

namespace markwise {

// A durable group made durable on a thread of its own, so that the next
// group's work goes on while the disk catches up: a flush is mostly waiting.
// The group is flushed here when no thread can be started.
class GroupFlush {
 public:
  explicit GroupFlush(std::unique_ptr<DurableGroup> group);
  ~GroupFlush();  // waits for the flush, whose files are then in place or removed
  GroupFlush(const GroupFlush&) = delete;
  GroupFlush& operator=(const GroupFlush&) = delete;

  // True once the flush is over: Wait would not wait.
  bool Done() const;

  // Waits for the flush and returns what the group's Flush returned; once.
  std::vector<Status> Wait();

  // The group, for its moves and removals once the flush is over.
  DurableGroup& Group() { return *group_; }

 private:
  std::unique_ptr<DurableGroup> group_;
  std::future<std::vector<Status>> flushed_;
};

}  // namespace markwise
