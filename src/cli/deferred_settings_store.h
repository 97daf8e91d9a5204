#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/storage/settings.h"

namespace markwise::cli {

// The settings store as a command sees it: values are read from the stored
// settings, but what the command writes (the defaults of a first start) is
// held back until Commit, so a command that fails leaves the settings file as
// it found it, or leaves none.
class DeferredSettingsStore final : public SettingsStore {
 public:
  explicit DeferredSettingsStore(SettingsStore& stored) : stored_(stored) {}

  std::string ReadSetting(std::string_view section, std::string_view name) override;
  // Always reaches this store; the stored settings only on Commit.
  bool WriteSetting(std::string_view section, std::string_view name,
                    std::string_view text) override;

  // Writes the held values to the stored settings; false when one did not
  // reach them.
  bool Commit();

 private:
  SettingsStore& stored_;
  std::map<std::pair<std::string, std::string>, std::string> pending_;
};

}  // namespace markwise::cli
