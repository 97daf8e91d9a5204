#include "gui/single_instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace markwise {
namespace {

constexpr QByteArrayView kRaise = "raise\n";
constexpr QByteArrayView kRaised = "raised\n";
constexpr qint64 kMostLine = 64;

QString LockFolder() {
  // Without XDG_RUNTIME_DIR Qt would make up a folder and warn on the terminal,
  // which a second copy must not do.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  }
  return QDir::tempPath();
}

}  // namespace

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(lockPath), socketPath_(SocketPathOf(lockPath)) {
  // Staleness by age alone would let a second copy take the lock from a copy
  // that has simply run for a while; only a holder that has ended counts.
  lock_.setStaleLockTime(0);
  acquired_ = lock_.tryLock(0);
  if (acquired_) Listen();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listening() const {
  return server_ && server_->isListening();
}

// Holding the lock means no copy runs, so a socket still there was left by one
// that crashed: it is removed rather than let block this start.
void SingleInstance::Listen() {
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath_)) return;  // later starts then say it runs
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                   [this] { Answer(); });
}

void SingleInstance::Answer() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMostLine) socket->abort();
        return;
      }
      if (socket->readLine(kMostLine) != kRaise.toByteArray()) {
        socket->abort();
        return;
      }
      socket->write(kRaised.data(), kRaised.size());
      socket->flush();
      if (onRaise) onRaise();
    });
  }
}

bool SingleInstance::AskRunningToRaise(int waitMs) const {
  QLocalSocket socket;
  QEventLoop loop;
  bool raised = false;
  QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::connected, &loop,
                   [&socket] { socket.write(kRaise.data(), kRaise.size()); });
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    if (!socket.canReadLine()) return;
    raised = socket.readLine(kMostLine) == kRaised.toByteArray();
    loop.quit();
  });
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
  socket.connectToServer(socketPath_);
  // The running copy may be this very process (tests): its server answers
  // from the same event loop.
  if (socket.state() != QLocalSocket::UnconnectedState) loop.exec();
  socket.abort();
  return raised;
}

QString SingleInstance::DefaultLockPath(const QString& settingsFile) {
  QString name = "markwise-verariz-" + QString::number(::getuid());
  if (!settingsFile.isEmpty()) {
    const QByteArray key = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
    name += "-" + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12);
  }
  return QDir(LockFolder()).filePath(name + ".lock");
}

QString SingleInstance::SocketPathOf(const QString& lockPath) {
  QString base = lockPath;
  if (base.endsWith(".lock")) base.chop(5);
  return base + ".socket";
}

void RaiseWindow(QWidget& window) {
  if (window.isMinimized()) window.showNormal();
  window.show();
  window.raise();
  window.activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window) {
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace markwise
