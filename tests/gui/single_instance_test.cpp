#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "gui/gui_test_registry.h"
#include "gui/single_instance.h"

namespace markwise {

// Two copies of the program met in one test process: the class is the whole
// of the meeting, the event loop the same one the real program runs.
class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void aSecondStartRaisesTheRunningWindow() {
    const QString lock = folder_.filePath("raise.lock");
    SingleInstance first(lock);
    QVERIFY(first.Acquired());
    QVERIFY(first.Listening());
    QWidget window;
    window.showMinimized();
    if (QGuiApplication::platformName() == "offscreen") {
      QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    }
    int raised = 0;
    first.onRaise = [&] {
      ++raised;
      RaiseWindow(window);
    };

    const SingleInstance second(lock);
    QVERIFY(!second.Acquired());
    QVERIFY(!second.Listening());
    QVERIFY(second.AskRunningToRaise());
    QCOMPARE(raised, 1);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
  }

  // Copies working from different settings files do not meet.
  void theLockBelongsToUserAndSettingsFile() {
    const QString a = SingleInstance::DefaultLockPath("/tmp/a/Markwise.ini");
    QCOMPARE(a, SingleInstance::DefaultLockPath("/tmp/a/Markwise.ini"));
    QVERIFY(a != SingleInstance::DefaultLockPath("/tmp/b/Markwise.ini"));
    QVERIFY(a.endsWith(".lock"));
    QCOMPARE(SingleInstance::SocketPathOf(folder_.filePath("x.lock")),
             folder_.filePath("x.socket"));
  }

  // A copy that holds the lock but does not listen (it hangs, or is from
  // before the socket): the later start gives up within the second and says
  // that Markwise is already running.
  void noAnswerWithinASecondIsNoRaise() {
    const QString lock = folder_.filePath("mute.lock");
    QLockFile held(lock);
    QVERIFY(held.tryLock(0));
    const SingleInstance second(lock);
    QVERIFY(!second.Acquired());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!second.AskRunningToRaise());
    QVERIFY(clock.elapsed() < 1500);
  }

  // A server that takes the connection and never answers is waited for one
  // second, not for ever.
  void aRunningCopyThatDoesNotAnswerIsWaitedForBriefly() {
    const QString lock = folder_.filePath("silent.lock");
    QLockFile held(lock);
    QVERIFY(held.tryLock(0));
    QLocalServer silent;
    QVERIFY(silent.listen(SingleInstance::SocketPathOf(lock)));
    const SingleInstance second(lock);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!second.AskRunningToRaise(300));
    QVERIFY(clock.elapsed() >= 250);
  }

  // A crashed copy leaves its socket behind; the lock says no one runs, so the
  // next start removes it and listens.
  void aSocketLeftByACrashedCopyDoesNotBlockAStart() {
    const QString lock = folder_.filePath("crashed.lock");
    QFile stale(SingleInstance::SocketPathOf(lock));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    const SingleInstance next(lock);
    QVERIFY(next.Acquired());
    QVERIFY(next.Listening());
  }

 private:
  QTemporaryDir folder_;
};

MARKWISE_GUI_TEST(SingleInstanceTest);

}  // namespace markwise

#include "single_instance_test.moc"
