#pragma once

// Pages and profiles drawn in code for the recognition tests.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/profile.h"
#include "engine/storage/log_sink.h"

namespace markwise::drawn {

// A printed bubble: a hollow circle with a 2-pixel outline (distances from
// r - 0.5 up to r + 1.5) around grid point (cx, cy).
inline void DrawCircle(BilevelImage& page, double cx, double cy, int r) {
  const int reach = r + 2;
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
      if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
      const double d = std::hypot(x - cx, y - cy);
      if (d >= r - 0.5 && d < r + 1.5) page.SetInk(x, y, true);
    }
  }
}

// An outline of any width: distances from radius - width / 2 up to
// (not including) radius + width / 2 around (cx, cy).
inline void DrawRing(BilevelImage& page, double cx, double cy, double radius, double width) {
  const int reach = static_cast<int>(radius + width) + 1;
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
      if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
      const double d = std::hypot(x - cx, y - cy);
      if (d >= radius - width / 2 && d < radius + width / 2) page.SetInk(x, y, true);
    }
  }
}

// A filled-in bubble: every pixel within `radius` of (cx, cy).
inline void FillDisc(BilevelImage& page, double cx, double cy, double radius) {
  const int reach = static_cast<int>(radius) + 1;
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
      if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
      if (std::hypot(x - cx, y - cy) <= radius) page.SetInk(x, y, true);
    }
  }
}

inline OmrBubble Bubble(std::string name, int L, int T, int R) {
  OmrBubble bubble;
  bubble.Name = std::move(name);
  bubble.L = static_cast<std::int16_t>(L);
  bubble.T = static_cast<std::int16_t>(T);
  bubble.R = static_cast<std::int16_t>(R);
  bubble.RingLength = RingLengthOf(bubble);
  return bubble;
}

inline Profile MakeProfile(std::string name, std::vector<OmrBubble> bubbles, int dpi = 300,
                           bool active = true) {
  Profile profile;
  profile.Name = std::move(name);
  profile.Active = active;
  profile.Count = static_cast<std::int16_t>(bubbles.size());
  profile.Verariz = std::move(bubbles);
  profile.DPI_X = profile.DPI_Y = dpi;
  return profile;
}

// A grid of bubbles named Q<row>_<column>, centres in profile pixels.
inline std::vector<OmrBubble> GridBubbles(int columns, int rows, int left, int top, int dx, int dy,
                                          int R) {
  std::vector<OmrBubble> bubbles;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      bubbles.push_back(Bubble("Q" + std::to_string(row + 1) + "_" + std::to_string(col + 1),
                               left + col * dx, top + row * dy, R));
    }
  }
  return bubbles;
}

// Grid point where recognition expects a bubble on a page of the profile's
// own resolution: column L, row height - T.
struct Point {
  double x, y;
};
inline Point ExpectedAt(const OmrBubble& bubble, int pageHeight) {
  return {static_cast<double>(bubble.L), static_cast<double>(pageHeight - bubble.T)};
}

// Every line written to a log, in order.
struct RecordingLog final : LogSink {
  std::vector<std::string> lines;
  void Write(std::string_view message, bool) override { lines.emplace_back(message); }
};

}  // namespace markwise::drawn
