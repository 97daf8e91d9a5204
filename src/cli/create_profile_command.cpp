/*
 * Runs the create-profile command. It checks every option before touching the disk, then opens a
 * session that may make the working folders, takes the folder lock, and hands a CurrentProfile and
 * a ProfileCreationContext to CreateProfileFromBlankForm. Misuse of the options returns 2; a
 * missing image, an unusable folder, a lock held elsewhere or a failed creation returns 1. On
 * success the profile's path is printed on stdout, and with --questions auto a question proposal
 * is then stored for it. The lock is held until the function returns, across both the creation and
 * the proposal.
 */
#include <filesystem>
#include <iostream>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/analysis/ink_threshold.h"
#include "engine/formats/current_profile.h"
#include "engine/pipeline/profile_creation.h"
#include "engine/storage/folder_lock.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kCreateHelp =
    "Usage: markwise-cli create-profile --workdir DIR --image BLANK --name NAME [--radius N]\n"
    "                                   [--threshold auto|N] [--questions auto]\n"
    "\n"
    "Finds the printed bubbles on the scan of a blank form (TIF, JPG or PNG; one-bit,\n"
    "grey or colour) and writes the profile DIR/Profiles/NAME.bsp, replacing one of\n"
    "that name. The profile refers to BLANK where it lies; it is active from the start.\n"
    "\n"
    "  --workdir DIR   the working folder (default: the stored one)\n"
    "  --image BLANK   the scan of the blank form\n"
    "  --name NAME     the profile's name: a file name without folder or extension\n"
    "  --radius N      bubble radius in pixels to look for (default: the VerariZize setting)\n"
    "  --threshold auto|N  how a grey or colour form becomes ink, as its pages will\n"
    "                  (default: the stored Threshold setting)\n"
    "  --questions auto  group the bubbles into questions from their places and\n"
    "                  print which blocks became what (see 'questions --help')\n"
    "  --verbose       also show every status text and step\n";

// A profile name becomes a file name in Profiles: it may not leave that folder.
bool IsPlainName(const std::string& name) {
  // Refuses the empty name, "." and "..", any slash or NUL, and any leading dot: "../x" and
  // ".hidden" fail, "form-a" passes.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && !name.starts_with('.');
}

}  // namespace

int CreateProfileCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args =
      CommandArgs::Parse(words, {"workdir", "image", "name", "radius", "threshold", "questions"},
                         {"help", "verbose"}, error);
  // A parse error, such as an unknown --option or a value option with no value, is misuse.
  if (!args) {
    std::cerr << "markwise-cli create-profile: " << error << "\n";
    return 2;
  }
  // --help is answered before any other check, so it needs neither an image nor a working folder.
  if (args->Has("help")) {
    std::cout << kCreateHelp;
    return 0;
  }
  const auto image = args->Value("image");
  const auto name = args->Value("name");
  // Any positional word is refused, since the command takes only options.
  if (!image || !name || !args->Positionals().empty()) {
    std::cerr << "markwise-cli create-profile: give --image BLANK and --name NAME (see --help)\n";
    return 2;
  }
  if (!IsPlainName(*name)) {
    std::cerr << "markwise-cli create-profile: the name must be a plain file name without '/'\n";
    return 2;
  }
  std::optional<int> radius;
  if (auto text = args->Value("radius")) {
    // Bounds are inclusive, 2 to 100; text that is not a whole number in that range gives nullopt
    // and exit 2.
    radius = ParseBoundedInt(*text, 2, 100);
    if (!radius) {
      std::cerr << "markwise-cli create-profile: --radius takes a whole number from 2 to 100\n";
      return 2;
    }
  }
  std::optional<InkThreshold> inkThreshold;
  if (auto text = args->Value("threshold")) {
    // ParseInkThreshold decides which texts are accepted; nullopt means misuse.
    inkThreshold = ParseInkThreshold(*text);
    if (!inkThreshold) {
      std::cerr << "markwise-cli create-profile: --threshold takes auto or a whole number from 1 "
                   "to 254\n";
      return 2;
    }
  }
  const auto questions = args->Value("questions");
  if (questions && *questions != "auto") {
    std::cerr << "markwise-cli create-profile: --questions takes the word auto\n";
    return 2;
  }
  std::error_code ec;
  // The image is checked before the session opens, so a wrong path leaves no new working folder
  // behind; it counts as a failure (1), not as misuse.
  if (!std::filesystem::is_regular_file(*image, ec)) {
    std::cerr << "markwise-cli create-profile: no such file: " << *image << "\n";
    return 1;
  }
  // MakeMissing, because the profile is written into the working folder's Profiles folder.
  auto session = OpenSession(*args, settings, FolderUse::MakeMissing, error);
  if (!session) {
    std::cerr << "markwise-cli create-profile: " << error << "\n";
    return 1;
  }
  // Another run, or the window, writing the same folder would read pages
  // twice and undo each other's moves.
  const Expected<FolderLock> held = FolderLock::Take(session->settings.WorkDir, "markwise-cli");
  if (!held) {
    std::cerr << "markwise-cli create-profile: " << held.error() << "\n";
    return 1;
  }

  CurrentProfile profile;
  // The Profiles path and the name are joined by plain concatenation, e.g. name "form-a" gives the
  // Profiles path followed by "form-a.bsp".
  profile.ProfileFilePath = session->folders.Profiles + *name + ".bsp";
  profile.ProfileName = *name;
  // The image is stored as an absolute, normalised path, so the profile finds it from any current
  // folder.
  profile.SourceImagePath = std::filesystem::absolute(*image, ec).lexically_normal().string();
  // Detection reports to the session's status bar, progress bar, prompt and profile log, and shows
  // no page while it searches.
  DetectionFeedback feedback{session->status, session->progress, session->prompt,
                             *session->profileLog};
  NullPageDisplay view;
  const ProfileCreationContext context{
      session->folders, radius ? static_cast<std::int16_t>(*radius) : session->settings.VerariZize,
      feedback, view, inkThreshold.value_or(session->settings.Threshold)};
  const Status created = CreateProfileFromBlankForm(profile, context);
  if (!created) {
    std::cerr << "markwise-cli create-profile: " << created.error() << "\n";
    return 1;
  }
  // Only the path goes to stdout, so a script can capture it; every other message goes to stderr.
  std::cout << profile.ProfileFilePath << "\n";
  // A failed proposal exits 1 even though the profile itself was already written.
  if (questions && !StoreQuestionProposal(profile.ProfileFilePath, *session->profileLog)) return 1;
  return 0;
}

}  // namespace markwise::cli
