#pragma once

#include <optional>
#include <string>
#include <vector>

namespace markwise::formgen {

// Where one bubble of a rendered page is and how much of it is inked.
struct TruthBubble {
  std::string name;
  int x = 0;          // centre column, pixels from the left edge
  int y = 0;          // centre row, pixels from the top edge
  double radius = 0;  // pixels, to the middle of the outline
  double fill = 0;    // share of the interior inked: 0, 1 or a partial fraction

  bool operator==(const TruthBubble&) const = default;
};

// What a rendered page holds, for checking what the recognisers make of it.
struct GroundTruth {
  std::string layout;
  int dpi = 0;
  int width = 0;  // page size in pixels
  int height = 0;
  int shiftX = 0;       // pixels to the right
  int shiftY = 0;       // pixels down
  double rotation = 0;  // degrees, counter-clockwise as the page is seen
  std::vector<TruthBubble> bubbles;

  bool operator==(const GroundTruth&) const = default;
};

// Writes a small text file: a header line
//   markwise-formgen-truth layout answers-200 dpi 300 size 2550 3300 shift 3 -2 rotate 0.5
// then one line per bubble, "name x y radius fill", e.g. "Q1A 390 780 14 1".
// Numbers are written so that reading them back gives the same values.
// False when the file cannot be written or a name is empty or holds a blank.
bool WriteGroundTruth(const GroundTruth& truth, const std::string& path);

// Reads a file written by WriteGroundTruth; nothing when it cannot be read or
// is not such a file.
std::optional<GroundTruth> ReadGroundTruth(const std::string& path);

}  // namespace markwise::formgen
