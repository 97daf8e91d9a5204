#include <QApplication>
#include <exception>

#include "decode/image_decoding.h"
#include "gui/desktop_start_up.h"

int main(int argc, char* argv[]) {
  // Scans come from outside: they are decoded in a process of their own.
  markwise::DecodingOptions decoding;
  decoding.helperPath = markwise::DecoderBesideProgram();
  decoding.startNow = true;
  markwise::ConfigureImageDecoding(decoding);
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
