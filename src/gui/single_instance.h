#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QWidget;

namespace markwise {

// Holds the lock that only one running copy of the program can have, for as
// long as it lives, and listens for later starts. The lock file records the
// holder's process; a lock left behind by a copy that has ended (a crash) is
// taken over, however old or new it is, while one held by a running copy is
// never taken. A later start asks the running copy, through a local socket
// beside the lock, to raise its window.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& lockPath);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  bool Acquired() const { return acquired_; }
  // The copy holding the lock hears later starts.
  bool Listening() const;

  // Called in the running copy when a later start asks for its window.
  std::function<void()> onRaise;

  // In a later start: asks the running copy to raise its window and waits up
  // to waitMs for its answer; false when none came (a copy that hangs, or one
  // too old to listen).
  bool AskRunningToRaise(int waitMs = 1000) const;

  // Per user and per settings file, so that copies working from different
  // settings files (tests) do not meet: in the user's runtime folder, else the
  // temporary folder.
  static QString DefaultLockPath(const QString& settingsFile = {});
  // The local socket that belongs to a lock file.
  static QString SocketPathOf(const QString& lockPath);

 private:
  void Listen();
  void Answer();

  QLockFile lock_;
  QString socketPath_;
  std::unique_ptr<QLocalServer> server_;
  bool acquired_ = false;
};

// Brings the window to the front, out of the task bar if minimised, or the
// dialog it is waiting on when one is open.
void RaiseWindow(QWidget& window);

}  // namespace markwise
