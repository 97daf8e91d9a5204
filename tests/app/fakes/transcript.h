#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace markwise::fakes {

// The calls the fakes received, one readable line each, in the order made:
// "ImgEdit1.Zoom=100", "MainToolbar[Save].Enabled=false", "lvwSettings.Clear".
// Fakes of one screen share a transcript, so the order across controls shows.
class Transcript {
 public:
  void Add(std::string line) {
    lines_.push_back(std::move(line));
    if (onLine) onLine(lines_.back());
  }
  // Called with every line as it is added: lets a test act at an exact point
  // of an operation (a file removed just as a page starts to load, say).
  std::function<void(const std::string&)> onLine;
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  bool Contains(std::string_view line) const {
    for (const std::string& own : lines_) {
      if (own == line) return true;
    }
    return false;
  }

  // The lines of one control ("ImgEdit1.") or of one button ("MainToolbar[Save]").
  std::vector<std::string> StartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

  // All lines, for a failure message.
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + '\n';
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

inline std::string Str(bool value) {
  return value ? "true" : "false";
}

// The shortest text that reads back as the same number: 100, 80.5, 96.00000000000001.
inline std::string Str(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Base of the fakes: a name to prefix its lines with and the transcript it writes
// to, shared or its own.
class Recorder {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)), transcript_(&own_) {}
  Recorder(std::string name, Transcript& shared) : name_(std::move(name)), transcript_(&shared) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  Transcript& transcript() const { return *transcript_; }
  const std::string& name() const { return name_; }

 protected:
  ~Recorder() = default;
  // "<name>.<what>"; what may start with "[" for a keyed part: "<name>[Save].Enabled=true".
  void Record(std::string_view what) const {
    transcript_->Add(name_ + (what.starts_with('[') ? "" : ".") + std::string(what));
  }

 private:
  std::string name_;
  Transcript own_;
  Transcript* transcript_;
};

}  // namespace markwise::fakes
