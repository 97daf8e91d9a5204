#include "cli/cli_args.h"

#include <charconv>

namespace markwise::cli {

std::optional<CommandArgs> CommandArgs::Parse(const std::vector<std::string>& words,
                                              const std::set<std::string>& valueOptions,
                                              const std::set<std::string>& flagOptions,
                                              std::string& error) {
  CommandArgs args;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // -h is --help for every command that has one.
    if (!optionsEnded && word == "-h" && flagOptions.contains("help")) {
      args.flags_.insert("help");
      continue;
    }
    if (optionsEnded || !word.starts_with("--")) {
      args.positionals_.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = word.substr(2);
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    if (flagOptions.contains(name) && !inlineValue) {
      args.flags_.insert(name);
    } else if (valueOptions.contains(name)) {
      if (inlineValue) {
        args.values_[name] = *inlineValue;
      } else if (i + 1 < words.size()) {
        args.values_[name] = words[++i];
      } else {
        error = "--" + name + " needs a value";
        return std::nullopt;
      }
    } else {
      error = "unknown option --" + name;
      return std::nullopt;
    }
  }
  return args;
}

bool CommandArgs::Has(const std::string& name) const {
  return flags_.contains(name) || values_.contains(name);
}

std::optional<std::string> CommandArgs::Value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<int> ParseBoundedInt(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace markwise::cli
