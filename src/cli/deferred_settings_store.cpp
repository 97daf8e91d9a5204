/*
 * Reads check the held writes first, so a command sees its own writes before the stored settings;
 * Commit hands each held value on and empties the hold even after a failure.
 */
#include "cli/deferred_settings_store.h"

namespace markwise::cli {

std::string DeferredSettingsStore::ReadSetting(std::string_view section, std::string_view name) {
  const auto held = pending_.find({std::string(section), std::string(name)});
  if (held != pending_.end()) return held->second;
  return stored_.ReadSetting(section, name);
}

bool DeferredSettingsStore::WriteSetting(std::string_view section, std::string_view name,
                                         std::string_view text) {
  pending_[{std::string(section), std::string(name)}] = std::string(text);
  return true;
}

bool DeferredSettingsStore::Commit() {
  bool all = true;
  for (const auto& [key, text] : pending_) {
    // The write comes before && all, so one failed write does not skip the ones after it.
    all = stored_.WriteSetting(key.first, key.second, text) && all;
  }
  pending_.clear();
  return all;
}

}  // namespace markwise::cli
