#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace markwise::cli {

// The words of one command: --name value options, --flag switches and
// positional arguments. "--" ends the options, so a page named "-x.tif" can be given.
class CommandArgs {
 public:
  // valueOptions take a value; flagOptions do not. Anything else starting
  // with "--" is an error. "-h" stands for "--help" where "help" is a flag.
  static std::optional<CommandArgs> Parse(const std::vector<std::string>& words,
                                          const std::set<std::string>& valueOptions,
                                          const std::set<std::string>& flagOptions,
                                          std::string& error);

  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positionals_;
};

// A whole number within [low, high]; nullopt when the text is not one.
std::optional<int> ParseBoundedInt(std::string_view text, int low, int high);

}  // namespace markwise::cli
