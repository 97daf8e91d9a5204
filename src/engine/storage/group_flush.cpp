#include "engine/storage/group_flush.h"

#include <chrono>
#include <utility>

namespace markwise {

GroupFlush::GroupFlush(std::unique_ptr<DurableGroup> group) : group_(std::move(group)) {
  // Deferred when no thread can be had: Wait then flushes here.
  flushed_ = std::async(std::launch::async | std::launch::deferred,
                        [group = group_.get()] { return group->Flush(); });
}

GroupFlush::~GroupFlush() {
  if (flushed_.valid()) flushed_.wait();
}

bool GroupFlush::Done() const {
  return !flushed_.valid() ||
         flushed_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::vector<Status> GroupFlush::Wait() {
  return flushed_.get();
}

}  // namespace markwise
