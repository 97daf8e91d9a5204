#pragma once

#include <memory>
#include <string>

#include "engine/storage/settings.h"

class QSettings;

namespace markwise {

// The settings store on Linux: an INI file read and written through QSettings.
// By default the user's "Markwise Verariz.ini" (falling back to the system-wide
// one for reading); the environment variable MARKWISE_SETTINGS names another
// file instead, for portable installs and tests.
class IniSettingsStore final : public SettingsStore {
 public:
  IniSettingsStore();
  explicit IniSettingsStore(const std::string& iniPath);
  ~IniSettingsStore() override;

  std::string ReadSetting(std::string_view section, std::string_view name) override;
  bool WriteSetting(std::string_view section, std::string_view name,
                    std::string_view text) override;

  std::string FilePath() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

inline constexpr const char* kProductName = "Markwise Verariz";

}  // namespace markwise
