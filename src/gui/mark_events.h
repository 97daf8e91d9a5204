#pragma once

#include <string>

namespace markwise {

// Mouse buttons as the mark events report them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// A mark drawn or selected on the page view, with its present rectangle in
// view pixels counted from the visible corner of the view: the page pixel
// under view pixel x is (ScrollX + x) * 100 / Zoom.
struct MarkEvent {
  int button = kLeftButton;
  bool shift = false;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int markType = 0;  // the mark's style: 3 marked, 4 unmarked
  std::string group;
};

// A mark the operator dragged or resized; a MarkEvent with its new rectangle follows.
struct MarkMovedEvent {
  int markType = 0;
  std::string group;
};

}  // namespace markwise
