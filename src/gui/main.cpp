#include <QApplication>
#include <cstring>
#include <exception>
#include <iostream>

#include "decode/image_decoding.h"
#include "gui/desktop_start_up.h"

namespace {

constexpr const char* kUsage =
    "Usage: markwise [--help] [--version]\n"
    "\n"
    "The Markwise desktop program: optical mark recognition of bubble forms.\n"
    "Make profiles from scans of blank forms, process the scanned pages dropped into\n"
    "the working folder's ProcessIn, and review each result. Needs a display; the\n"
    "same work without a window is done by markwise-cli.\n"
    "\n"
    "  -h, --help      show this text and end\n"
    "  --version       show the version and end\n"
    "\n"
    "Settings come from the settings file, ~/.config/Markwise Verariz.ini;\n"
    "MARKWISE_SETTINGS names another one. The first start asks for the working\n"
    "folder. The standard Qt options (such as -platform) are accepted too.\n";

// --help and --version are answered before anything needs a display, so they
// work on a machine without one.
bool AnsweredWithoutWindow(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "markwise " << MARKWISE_VERSION << "\n";
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredWithoutWindow(argc, argv)) return 0;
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
