#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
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
    "Run 'markwise-cli COMMAND --help' for a command's options.\n"
    "Settings come from the settings file; MARKWISE_SETTINGS names another one.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    std::cout << kUsage;
    return words.empty() ? 2 : 0;
  }
  // Scans come from outside: they are decoded in a process of their own.
  markwise::DecodingOptions decoding;
  decoding.helperPath = markwise::DecoderBesideProgram();
  decoding.startNow = true;
  markwise::ConfigureImageDecoding(decoding);
  const std::string command = words[0];
  words.erase(words.begin());
  if (command == "create-profile") return markwise::cli::CreateProfileCommand(words);
  if (command == "read") return markwise::cli::ReadCommand(words);
  if (command == "process") return markwise::cli::ProcessCommand(words);
  if (command == "profiles") return markwise::cli::ProfilesCommand(words);
  if (command == "review") return markwise::cli::ReviewCommand(words);
  if (command == "demo") return markwise::cli::DemoCommand(words);
  if (command == "questions") return markwise::cli::QuestionsCommand(words);
  if (command == "rethreshold") return markwise::cli::RethresholdCommand(words);
  if (command == "export") return markwise::cli::ExportCommand(words);
  if (command == "key") return markwise::cli::KeyCommand(words);
  std::cerr << "markwise-cli: unknown command '" << command << "' (see markwise-cli --help)\n";
  return 2;
}
