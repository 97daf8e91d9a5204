#pragma once

#include <cstdint>

namespace markwise {

// How far a bubble's printed circle lies from the place its profile gives,
// in page pixels: x to the right, y upward (grid rows count from the bottom).
struct Shift {
  std::int16_t x = 0, y = 0;

  friend bool operator==(const Shift&, const Shift&) = default;
};

}  // namespace markwise
