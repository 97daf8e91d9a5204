/*
 * Runs the questions subcommand. It parses the flags, opens a session on an existing working
 * folder and, with --auto, takes the folder lock and stores a proposed grouping through
 * StoreQuestionProposal. It then reads the profile file back and prints its listing. The read
 * comes after any store, so the printed listing is the grouping now on disk. Exit status is 2 for
 * bad arguments and 1 when the session, lock, store or read fails.
 */
#include <iostream>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/profile_questions.h"
#include "engine/storage/folder_lock.h"
#include "engine/storage/log_sink.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kQuestionsHelp =
    "Usage: markwise-cli questions --workdir DIR --profile NAME [--auto]\n"
    "\n"
    "Prints how the profile DIR/Profiles/NAME.bsp groups its bubbles into\n"
    "questions, one line each, fields separated by tabs: name, kind (one, many\n"
    "or digit), identity field or \"-\", then label=bubble for each bubble; a\n"
    "bubble in no question gets a line \"-\" and its name.\n"
    "\n"
    "  --workdir DIR    the working folder (default: the stored one)\n"
    "  --profile NAME   the profile\n"
    "  --auto           first replace the grouping by one proposed from the\n"
    "                   bubbles' places, and print which blocks became what\n"
    "  --verbose        also show every status text\n";

}  // namespace

// Proposes and stores questions for a profile file; prints the blocks taken.
bool StoreQuestionProposal(const std::string& path, LogSink& log) {
  // The report on stdout and both counts in the log line are taken from proposal once
  // StoreProposedQuestions has returned.
  QuestionProposal proposal;
  const Expected<Profile> stored = StoreProposedQuestions(path, proposal);
  // On failure only stderr gets a line, and the false return makes QuestionsCommand exit 1 before
  // any listing is printed.
  if (!stored) {
    std::cerr << "markwise-cli: " << path << ": questions not stored: " << stored.error() << "\n";
    return false;
  }
  std::cout << ProposalReport(proposal);
  // The line looks like "exam: 5 questions proposed from 7 blocks", prefixed by the profile's name
  // taken from the path.
  log.Write(ProfileNameOfPath(path) + ": " + std::to_string(proposal.questions.size()) +
                " questions proposed from " + std::to_string(proposal.blocks.size()) + " blocks",
            false);
  return true;
}

int QuestionsCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args =
      CommandArgs::Parse(words, {"workdir", "profile"}, {"help", "verbose", "auto"}, error);
  if (!args) {
    std::cerr << "markwise-cli questions: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kQuestionsHelp;
    return 0;
  }
  const auto name = args->Value("profile");
  // A stray positional word is refused just like a missing --profile, so "questions --profile exam
  // extra" exits 2.
  if (!name || !args->Positionals().empty()) {
    std::cerr << "markwise-cli questions: give --profile NAME (see --help)\n";
    return 2;
  }
  // Failure here exits 1, not 2, because the arguments themselves parsed.
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli questions: " << error << "\n";
    return 1;
  }
  // The file name is built by plain concatenation, so the Profiles folder string must already end
  // in a separator: profile "exam" becomes Profiles + "exam.bsp".
  const std::string path = session->folders.Profiles + *name + ".bsp";
  if (args->Has("auto")) {
    // held is scoped to this block, so whatever it holds ends before the profile is read back for
    // listing. A plain listing takes no lock at all.
    const Expected<FolderLock> held = FolderLock::Take(session->settings.WorkDir, "markwise-cli");
    if (!held) {
      std::cerr << "markwise-cli questions: " << held.error() << "\n";
      return 1;
    }
    if (!StoreQuestionProposal(path, *session->profileLog)) return 1;
  }
  const Expected<Profile> profile = ReadProfileFile(path);
  if (!profile) {
    std::cerr << "markwise-cli questions: " << *name << ": " << profile.error() << "\n";
    return 1;
  }
  // Each note goes to the profile log as its own line, prefixed by the profile's name, before the
  // listing is printed.
  for (const std::string& note : profile->questionNotes) {
    session->profileLog->Write(profile->Name + ": " + note, false);
  }
  std::cout << QuestionListing(*profile);
  return 0;
}

}  // namespace markwise::cli
