#pragma once

#include "app/main_window.h"

namespace markwise {

// The working folder held by the window for one operation that writes or
// moves pages, results or profiles (a run, a save, an accept, ...). Holds
// nest: an operation inside another (a save before an accept) rides on the
// outer one's lock. When another program holds the folder, the operator is
// told who, and the hold is empty: the operation must change nothing.
class WorkFolderHold {
 public:
  explicit WorkFolderHold(MainWindow& window);
  WorkFolderHold(const WorkFolderHold&) = delete;
  WorkFolderHold& operator=(const WorkFolderHold&) = delete;
  ~WorkFolderHold();

  explicit operator bool() const { return held_; }

 private:
  MainWindow& window_;
  bool held_ = false;
};

}  // namespace markwise
