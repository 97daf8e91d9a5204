/*
 * Makes a profile's answer key from one result document. The profile NAME.bsp is read from the
 * session's Profiles folder and must already group its bubbles into questions, and the result must
 * name that same profile. The result's bubble marks become answers, and the answers become key
 * entries. The key is written to the path KeyPathOf gives while the folder lock is held, and the
 * profile log records how many questions it holds. Misuse returns 2 and every other failure 1.
 */
#include <iostream>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/formats/answer_key.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/result_marks.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_lock.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kKeyHelp =
    "Usage: markwise-cli key --workdir DIR --profile NAME --from-page RESULT.xml\n"
    "\n"
    "Makes the answer key DIR/Profiles/NAME.key.csv from the result of a page\n"
    "filled in as the key: each question marked there (ID digits left out) with\n"
    "its marked labels as the correct ones, worth one point. The file is CSV\n"
    "(question,correct,points; several correct labels as A|C; points may be\n"
    "negative) and can be edited by hand; export scores against it.\n"
    "\n"
    "  --workdir DIR          the working folder (default: the stored one)\n"
    "  --profile NAME         the profile the key belongs to\n"
    "  --from-page RESULT     the result file of the key page\n"
    "  --verbose              also show every status text\n";

}  // namespace

int KeyCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args =
      CommandArgs::Parse(words, {"workdir", "profile", "from-page"}, {"help", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli key: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kKeyHelp;
    return 0;
  }
  const auto name = args->Value("profile");
  const auto page = args->Value("from-page");
  if (!name || !page || !args->Positionals().empty()) {
    std::cerr << "markwise-cli key: give --profile NAME and --from-page RESULT.xml (see --help)\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli key: " << error << "\n";
    return 1;
  }
  const Expected<Profile> profile = ReadProfileFile(session->folders.Profiles + *name + ".bsp");
  if (!profile) {
    std::cerr << "markwise-cli key: profile " << *name << ": " << profile.error() << "\n";
    return 1;
  }
  // A profile with an empty question list is refused before the result file is even loaded.
  if (profile->questions.empty()) {
    std::cerr << "markwise-cli key: profile " << *name
              << " has no questions; group its bubbles first (markwise-cli questions --auto)\n";
    return 1;
  }
  // document owns the parsed XML and root is a node inside it, so document must outlive every use
  // of root below.
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(*page, document);
  if (!root) {
    std::cerr << "markwise-cli key: " << root.error() << "\n";
    return 1;
  }
  // An exact text comparison of the result's Profile attribute with NAME; any difference, case
  // included, refuses the page.
  if (std::string_view(root->attribute("Profile").value()) != *name) {
    std::cerr << "markwise-cli key: " << *page << " was read with the profile "
              << root->attribute("Profile").value() << ", not " << *name << "\n";
    return 1;
  }
  // The marks are read against this profile, grouped into per-question answers and only then
  // turned into key entries.
  const std::vector<KeyEntry> entries =
      KeyFromAnswers(*profile, AnswersOf(*profile, BubbleMarksOf(*root, *profile)));
  // The lock is taken only after all reading is done, and held lives until the function returns,
  // so it covers the write and the log line.
  const Expected<FolderLock> held = FolderLock::Take(session->settings.WorkDir, "markwise-cli");
  if (!held) {
    std::cerr << "markwise-cli key: " << held.error() << "\n";
    return 1;
  }
  const std::string path = KeyPathOf(session->folders.Profiles, *name);
  if (Status written = WriteFileAtomically(path, FormatAnswerKey(entries)); !written) {
    std::cerr << "markwise-cli key: " << path << " not written: " << written.error() << "\n";
    return 1;
  }
  session->profileLog->Write(
      *name + ": answer key of " + std::to_string(entries.size()) + " questions made from " + *page,
      false);
  // Prints the key path and the number of questions, separated by a tab.
  std::cout << path << "\t" << entries.size() << " questions\n";
  return 0;
}

}  // namespace markwise::cli
