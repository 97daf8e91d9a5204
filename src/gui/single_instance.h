#pragma once

#include <QLockFile>
#include <QString>

namespace markwise {

// Holds the lock that only one running copy of the program can have, for as
// long as it lives. The lock file records the holder's process; a lock left
// behind by a copy that has ended (a crash) is taken over, however old or new
// it is, while one held by a running copy is never taken.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& lockPath = DefaultLockPath());

  bool Acquired() const { return acquired_; }

  // In the user's runtime folder, else the temporary folder.
  static QString DefaultLockPath();

 private:
  QLockFile lock_;
  bool acquired_ = false;
};

}  // namespace markwise
