#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/storage/settings.h"

namespace markwise::fakes {

// A settings store in memory that keeps every write in order ("Name=text").
// When not writable the writes are recorded and refused.
class FakeSettingsStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;  // by value name; one section only
  std::vector<std::string> writes;
  bool writable = true;

  std::string ReadSetting(std::string_view, std::string_view name) override {
    const auto found = values.find(std::string(name));
    return found == values.end() ? std::string() : found->second;
  }
  bool WriteSetting(std::string_view, std::string_view name, std::string_view text) override {
    writes.push_back(std::string(name) + "=" + std::string(text));
    if (!writable) return false;
    values[std::string(name)] = std::string(text);
    return true;
  }
};

}  // namespace markwise::fakes
