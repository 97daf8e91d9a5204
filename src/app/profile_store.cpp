#include "app/profile_store.h"

#include "engine/folder_listing.h"
#include "engine/profile_file.h"

namespace markwise {

ProfileSet LoadAllProfiles(const std::string& profilesFolder, LogSink& profileLog,
                           StatusBar& status) {
  ProfileSet set;
  for (const std::string& file : ListFilesWithExtension(profilesFolder, "bsp")) {
    const std::string path = profilesFolder + file;
    Expected<Profile> profile = ReadProfileFile(path);
    if (!profile) {
      profileLog.Write("Profile not loaded: " + file + ": " + profile.error(), true);
      continue;
    }
    profileLog.Write("Loaded Profile: " + file, true);
    status.SetPanelText("Message", "Loading profile " + path);
    if (profile->Active) ++set.ActiveProfileCount;
    set.profiles.push_back(std::move(*profile));
    ++set.ProfileCount;
  }
  const std::string counts = "Profiles:" + std::to_string(set.ProfileCount) +
                             ", Active:" + std::to_string(set.ActiveProfileCount);
  profileLog.Write(counts, false);
  status.SetPanelText("File", counts);
  status.SetPanelText("Message", "Ready");
  return set;
}

}  // namespace markwise
