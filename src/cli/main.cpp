/*
 * Entry point of the command-line tool. It answers the usage and --version words itself. Otherwise
 * it sets up image decoding in a helper process, removes the command word and hands the rest to
 * RunCommand. Every command that takes settings sees them through a DeferredSettingsStore over the
 * INI store, whose held writes are committed only when the command returns 0.
 */
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/ini_settings_store.h"
#include "cli/commands.h"
#include "cli/deferred_settings_store.h"
#include "decode/image_decoding.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: markwise-cli COMMAND [OPTIONS]\n"
    "\n"
    "Optical mark recognition of bubble forms, without a window.\n"
    "\n"
    "Commands:\n"
    "  create-profile  make a profile from the scan of a blank form\n"
    "  read            classify one page and print its result document\n"
    "  process         work through ProcessIn: read every page, write its result, move it on\n"
    "  profiles        list the profiles with their state, bubble count and image\n"
    "  review          list the processed forms waiting for review\n"
    "  demo            make a working folder with a blank form and filled scans to try\n"
    "  questions       print (or propose) how a profile groups its bubbles into questions\n"
    "  rethreshold     decide the marks of unreviewed results again from their fills\n"
    "  export          write the answers of the results as a CSV or XLSX table\n"
    "  key             make a profile's answer key from a result marked as the key\n"
    "\n"
    "Run 'markwise-cli COMMAND --help' (or -h) for a command's options;\n"
    "'markwise-cli --version' prints the version.\n"
    "\n"
    "Settings come from the settings file, ~/.config/Markwise Verariz.ini;\n"
    "MARKWISE_SETTINGS names another one. A command that succeeds stores the\n"
    "defaults of a first start there; one that fails leaves the file as it was.\n";

// Runs the command; 2 for a command that does not exist.
int RunCommand(const std::string& command, const std::vector<std::string>& words,
               markwise::SettingsStore& settings) {
  using namespace markwise::cli;
  // Command names are compared exactly, case included; demo is the only command given no settings.
  if (command == "create-profile") return CreateProfileCommand(words, settings);
  if (command == "read") return ReadCommand(words, settings);
  if (command == "process") return ProcessCommand(words, settings);
  if (command == "profiles") return ProfilesCommand(words, settings);
  if (command == "review") return ReviewCommand(words, settings);
  if (command == "demo") return DemoCommand(words);
  if (command == "questions") return QuestionsCommand(words, settings);
  if (command == "rethreshold") return RethresholdCommand(words, settings);
  if (command == "export") return ExportCommand(words, settings);
  if (command == "key") return KeyCommand(words, settings);
  // An unknown command is misuse, like a bad option, so it also returns 2 and its settings are
  // never committed.
  std::cerr << "markwise-cli: unknown command '" << command << "' (see markwise-cli --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is skipped, so words[0] is the command.
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    std::cout << kUsage;
    // A bare call with no words is misuse (2); an explicit request for help succeeds (0).
    return words.empty() ? 2 : 0;
  }
  if (words[0] == "--version") {
    // MARKWISE_VERSION must be defined when this file is compiled; it is not defined in any file
    // here.
    std::cout << "markwise-cli " << MARKWISE_VERSION << "\n";
    return 0;
  }
  // Scans come from outside: they are decoded in a process of their own.
  markwise::DecodingOptions decoding;
  decoding.helperPath = markwise::DecoderBesideProgram();
  decoding.startNow = true;
  // Decoding is configured before any command runs, so every command that loads a scan uses the
  // helper.
  markwise::ConfigureImageDecoding(decoding);
  const std::string command = words[0];
  // The command word is removed, so each command parses only its own options.
  words.erase(words.begin());
  // The defaults of a first start are stored only when the command did its
  // work: a mistyped command leaves no settings file behind.
  markwise::IniSettingsStore stored;
  markwise::cli::DeferredSettingsStore settings(stored);
  const int status = RunCommand(command, words, settings);
  // Commit's result is ignored: the exit status stays the command's even if storing the defaults
  // fails.
  if (status == 0) settings.Commit();
  return status;
}
