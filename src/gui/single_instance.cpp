#include "gui/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace markwise {

SingleInstance::SingleInstance(const QString& lockPath) : lock_(lockPath) {
  // Staleness by age alone would let a second copy take the lock from a copy
  // that has simply run for a while; only a holder that has ended counts.
  lock_.setStaleLockTime(0);
  acquired_ = lock_.tryLock(0);
}

QString SingleInstance::DefaultLockPath() {
  // Without XDG_RUNTIME_DIR Qt would make up a folder and warn on the terminal,
  // which a second copy must not do: it ends silently.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
      return QDir(runtime).filePath("markwise-verariz.lock");
    }
  }
  // The temporary folder is shared by all users; each needs a lock of their own.
  return QDir(QDir::tempPath())
      .filePath("markwise-verariz-" + QString::number(::getuid()) + ".lock");
}

}  // namespace markwise
