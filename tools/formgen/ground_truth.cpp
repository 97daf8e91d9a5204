/*
 * Writes and reads the ground-truth text file of a rendered page. Its first line is the magic word
 * followed by keyword–value pairs, and each later line holds one bubble. WriteGroundTruth refuses
 * names that would not survive a whitespace split, and writes doubles in a form that reads back to
 * the same value. ReadGroundTruth parses the header and then every non-blank line, and rejects the
 * whole file on the first line that does not parse.
 */
#include "formgen/ground_truth.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace markwise::formgen {

namespace {

constexpr const char* kMagic = "markwise-formgen-truth";

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The reader splits fields on whitespace, so an empty name or one with a blank would shift every
// field after it.
bool IsToken(const std::string& text) {
  return !text.empty() &&
         std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

template <typename T>
bool Parse(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

template <typename T>
bool Next(std::istream& in, T& value) {
  std::string token;
  return static_cast<bool>(in >> token) && Parse(token, value);
}

// Keywords may come in any order and any may be missing, leaving its default in place. An unknown
// keyword leaves ok false and refuses the file.
bool ReadHeader(const std::string& line, GroundTruth& truth) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word != kMagic) return false;
  while (in >> word) {
    bool ok = false;
    if (word == "layout") {
      ok = static_cast<bool>(in >> truth.layout);
    } else if (word == "dpi") {
      ok = Next(in, truth.dpi);
    } else if (word == "size") {
      ok = Next(in, truth.width) && Next(in, truth.height);
    } else if (word == "shift") {
      ok = Next(in, truth.shiftX) && Next(in, truth.shiftY);
    } else if (word == "rotate") {
      ok = Next(in, truth.rotation);
    }
    if (!ok) return false;
  }
  return true;
}

std::optional<TruthBubble> ReadBubble(const std::string& line) {
  std::istringstream in(line);
  TruthBubble bubble;
  std::string rest;
  // A token left over after the fill counts as malformed, so a line with six fields is rejected.
  if (!(in >> bubble.name) || !Next(in, bubble.x) || !Next(in, bubble.y) ||
      !Next(in, bubble.radius) || !Next(in, bubble.fill) || (in >> rest)) {
    return std::nullopt;
  }
  return bubble;
}

}  // namespace

bool WriteGroundTruth(const GroundTruth& truth, const std::string& path) {
  if (!IsToken(truth.layout)) return false;
  for (const TruthBubble& b : truth.bubbles) {
    if (!IsToken(b.name)) return false;
  }
  // The names are checked before this point, so a bad name leaves an existing file untouched.
  // Binary mode keeps '\n' unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << kMagic << " layout " << truth.layout << " dpi " << truth.dpi << " size " << truth.width
      << ' ' << truth.height << " shift " << truth.shiftX << ' ' << truth.shiftY << " rotate "
      << Number(truth.rotation) << '\n';
  for (const TruthBubble& b : truth.bubbles) {
    out << b.name << ' ' << b.x << ' ' << b.y << ' ' << Number(b.radius) << ' ' << Number(b.fill)
        << '\n';
  }
  // Flushing before testing the stream makes write errors show in the result.
  out.flush();
  return static_cast<bool>(out);
}

std::optional<GroundTruth> ReadGroundTruth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  GroundTruth truth;
  if (!in || !std::getline(in, line) || !ReadHeader(line, truth)) return std::nullopt;
  while (std::getline(in, line)) {
    // Lines holding only spaces, tabs or a CR are skipped, so a trailing blank line or a CRLF
    // ending does not end the read.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<TruthBubble> bubble = ReadBubble(line);
    if (!bubble) return std::nullopt;
    truth.bubbles.push_back(std::move(*bubble));
  }
  return truth;
}

}  // namespace markwise::formgen
