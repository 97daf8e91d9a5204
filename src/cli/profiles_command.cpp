/*
 * Lists each profile file with the bsp extension in the Profiles folder of an existing working
 * folder, one tab-separated line per file. Each line gives the escaped name, the active state, the
 * bubble count and the Image attribute of the file's root element. A file that cannot be read is
 * reported on stderr and skipped. The exit status then becomes 1, but the remaining files are
 * still listed. Misuse returns 2.
 */
#include <iostream>

#include <pugixml.hpp>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/formats/profile_file.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/safe_names.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kProfilesHelp =
    "Usage: markwise-cli profiles --workdir DIR\n"
    "\n"
    "Lists the profiles in DIR/Profiles, one line each, fields separated by tabs:\n"
    "  name, \"active\" or \"inactive\", number of bubbles, blank-form image\n"
    "in the order the folder lists them, as a process run takes them. A profile\n"
    "file that cannot be read is named on stderr with the reason, and the exit\n"
    "status is then 1. DIR must exist (else exit status 1); nothing is written.\n"
    "\n"
    "  --workdir DIR   the working folder (default: the stored one)\n"
    "  --verbose       no effect: profiles writes no log and has no status texts\n";

// The blank-form image a profile file names; empty when it names none.
std::string ImageOf(const std::string& path) {
  pugi::xml_document document;
  // A file that fails to load as XML here gives an empty image, not an error, because the profile
  // itself was already read successfully.
  if (!LoadProfileXml(path, document)) return {};
  // first_child is the root element; pugixml gives an empty value when the attribute is missing.
  return document.first_child().attribute("Image").value();
}

}  // namespace

int ProfilesCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir"}, {"help", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli profiles: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kProfilesHelp;
    return 0;
  }
  if (!args->Positionals().empty()) {
    std::cerr << "markwise-cli profiles: unexpected '" << args->Positionals()[0] << "'\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli profiles: " << error << "\n";
    return 1;
  }
  int status = 0;
  const std::string& folder = session->folders.Profiles;
  // Files are printed in the order ListFilesWithExtension returns them.
  for (const std::string& file : ListFilesWithExtension(folder, "bsp")) {
    const Expected<Profile> profile = ReadProfileFile(folder + file);
    if (!profile) {
      std::cerr << "markwise-cli profiles: " << file << ": " << profile.error() << "\n";
      // The loop carries on, so one unreadable file does not hide the others.
      status = 1;
      continue;
    }
    // Only the name is escaped; the image text is printed exactly as the file gives it.
    std::cout << EscapedText(profile->Name) << '\t' << (profile->Active ? "active" : "inactive")
              << '\t' << profile->Count << '\t' << ImageOf(folder + file) << '\n';
  }
  return status;
}

}  // namespace markwise::cli
