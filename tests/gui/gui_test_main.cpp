#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "gui/gui_test_registry.h"

// gui_tests [TestClass] [Qt Test options]: runs every registered test class,
// or only the one named.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without XDG_RUNTIME_DIR Qt makes runtime-USER in the temporary folder and
  // leaves it there; a folder of the run's own is removed when the run ends.
  std::optional<QTemporaryDir> runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtime.emplace(QDir::tempPath() + "/markwise-gui-runtime-XXXXXX");
    if (runtime->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
  }
  QApplication application(argc, argv);
  markwise::InitialiseImageLibrary();
  const char* only = nullptr;
  std::vector<char*> args(argv, argv + argc);
  if (argc > 1 && argv[1][0] != '-') {
    only = argv[1];
    args.erase(args.begin() + 1);
  }
  int failures = 0;
  bool ran = false;
  for (const auto& test : markwise::guitest::Registry()) {
    if (only != nullptr && std::strcmp(only, test.name) != 0) continue;
    ran = true;
    const auto object = test.make();
    failures += QTest::qExec(object.get(), static_cast<int>(args.size()), args.data());
  }
  return ran ? (failures > 0 ? 1 : 0) : 2;
}
