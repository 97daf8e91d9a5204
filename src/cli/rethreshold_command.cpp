/*
 * Runs the rethreshold subcommand. With the working folder locked, every XML result in ProcessOut
 * is decided again against a new fill threshold and the session's unsure band. The profile used
 * for each file is the one named in that file. ProfileNameIn reads the profile name from a
 * result's root element, and ProfileCache reads each profile file at most once, so many results of
 * one profile cost one read. Failures are logged and counted without stopping the loop, and any
 * failure makes the exit status 1.
 */
#include <iostream>
#include <map>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/result_rethreshold.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/folder_lock.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kRethresholdHelp =
    "Usage: markwise-cli rethreshold --workdir DIR --fill-threshold N\n"
    "\n"
    "Decides every mark of the unreviewed results in DIR/ProcessOut again from\n"
    "its stored fill against N per cent, without reading the pages, and\n"
    "recomputes each page's flags. Reviewed results are never changed; a mark\n"
    "without a stored fill keeps its state. The FillThreshold setting is not\n"
    "changed: set it too if later runs should read with N.\n"
    "\n"
    "  --workdir DIR         the working folder (default: the stored one)\n"
    "  --fill-threshold N    the new threshold, 1 to 100\n"
    "  --verbose             also show every status text\n";

// Profiles by name, read once; null for a profile that cannot be read.
class ProfileCache {
 public:
  // folder_ is joined to profile names by plain concatenation, so it must end in a separator.
  explicit ProfileCache(std::string folder) : folder_(std::move(folder)) {}
  // Returns a cached entry when the name was asked for before. Otherwise it reads folder_ + name +
  // ".bsp" once and stores either the profile or an empty optional, so a profile that fails to
  // read is not read again. The returned pointer points into a std::map node, and map nodes stay
  // put when later names are inserted, so earlier pointers remain valid.
  const Profile* Find(const std::string& name) {
    auto found = profiles_.find(name);
    if (found == profiles_.end()) {
      Expected<Profile> profile = ReadProfileFile(folder_ + name + ".bsp");
      found = profiles_
                  .emplace(name, profile ? std::optional<Profile>(std::move(*profile))
                                         : std::optional<Profile>())
                  .first;
    }
    return found->second ? &*found->second : nullptr;
  }

 private:
  std::string folder_;
  // An empty optional records a profile that could not be read; Find turns it into nullptr.
  std::map<std::string, std::optional<Profile>> profiles_;
};

// Gives an empty string when the result file does not parse. pugixml also yields an empty value
// when the root has no Profile attribute.
std::string ProfileNameIn(const std::string& path) {
  pugi::xml_document document;
  if (!ParseResultFile(path, document)) return {};
  return document.first_child().attribute("Profile").value();
}

}  // namespace

int RethresholdCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args =
      CommandArgs::Parse(words, {"workdir", "fill-threshold"}, {"help", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli rethreshold: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kRethresholdHelp;
    return 0;
  }
  const auto text = args->Value("fill-threshold");
  // A missing flag and a bad value share one message and both exit 2.
  const std::optional<int> threshold = text ? ParseBoundedInt(*text, 1, 100) : std::nullopt;
  if (!threshold || !args->Positionals().empty()) {
    std::cerr << "markwise-cli rethreshold: give --fill-threshold N, a whole number from 1 to "
                 "100 (see --help)\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli rethreshold: " << error << "\n";
    return 1;
  }
  // A run or a review writing the same results would undo the new decisions.
  const Expected<FolderLock> held = FolderLock::Take(session->settings.WorkDir, "markwise-cli");
  if (!held) {
    std::cerr << "markwise-cli rethreshold: " << held.error() << "\n";
    return 1;
  }
  // The cache lives for the whole loop, so results sharing a profile reuse one read.
  ProfileCache profiles(session->folders.Profiles);
  int changed = 0, reviewed = 0, marks = 0, failed = 0;
  const std::string& folder = session->folders.ProcessOut;
  for (const std::string& file : ListFilesWithExtension(folder, "xml")) {
    const std::string path = folder + file;
    // A null profile is passed as it is when the named profile could not be read;
    // RethresholdResultFile decides what to do with it.
    const Expected<Rethresholded> outcome =
        RethresholdResultFile(path, profiles.Find(ProfileNameIn(path)),
                              static_cast<std::int16_t>(*threshold), session->settings.UnsureBand);
    if (!outcome) {
      // The file's error gets " Left as it was." appended. It counts as failed, and the loop goes
      // on to the next file.
      session->processLog->Write(outcome.error() + " Left as it was.", false);
      ++failed;
      continue;
    }
    // reviewed and written count files, one each at most, while marksChanged sums marks over all
    // files: two rewritten results changing 3 and 4 marks give changed 2, marks 7.
    reviewed += outcome->reviewed ? 1 : 0;
    changed += outcome->written ? 1 : 0;
    marks += outcome->marksChanged;
  }
  // The log line leaves out the failure count, which the per-file lines above already show; stdout
  // includes it.
  session->processLog->Write("Fill threshold " + std::to_string(*threshold) + ": " +
                                 std::to_string(changed) + " results rewritten, " +
                                 std::to_string(marks) + " marks changed, " +
                                 std::to_string(reviewed) + " reviewed results left as they were",
                             false);
  std::cout << changed << " results rewritten, " << marks << " marks changed, " << reviewed
            << " reviewed left as they were, " << failed << " unreadable\n";
  // Any unreadable result gives 1, even when every other file was rewritten.
  return failed == 0 ? 0 : 1;
}

}  // namespace markwise::cli
