#include <QApplication>
#include <exception>

#include "gui/desktop_start_up.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Markwise");
  QApplication::setApplicationDisplayName("Markwise");
  // Nothing is expected to throw; if something does, the program ends quietly
  // rather than with the runtime's abort message.
  try {
    return markwise::RunDesktop(application);
  } catch (const std::exception&) {
    return 1;
  }
}
