/*
 * Draws pencil graphite into a reflectance plane. PencilFill darkens a leading share of a bubble's
 * disc, and ErasureSmudge lays a fading smear around a slightly shifted centre. Both go through
 * Darken, which keeps the lower of the old and new values, so a mark never lightens print already
 * there. Both draw from the caller's SeededRandom for every pixel, so the order of calls decides
 * which grain each pixel gets.
 */
#include "formgen/pencil_marks.h"

#include <algorithm>
#include <cmath>

namespace markwise::formgen {

namespace {

// Darkens one pixel to the graphite's darkness times `strength`, grain included.
void Darken(Plane& reflectance, int x, int y, double strength, const Graphite& graphite,
            SeededRandom& random) {
  if (!reflectance.Inside(x, y)) return;
  const double darkness =
      std::clamp(strength * (graphite.darkness + graphite.grain * random.Normal()), 0.0, 1.0);
  // Reflectance is 1 - darkness (1 - print). With print 0.1, darkness 1 gives 0.1 and darkness 0.5
  // gives 0.55.
  const auto mark = static_cast<float>(1.0 - darkness * (1.0 - graphite.print));
  reflectance.At(x, y) = std::min(reflectance.At(x, y), mark);
}

}  // namespace

void PencilFill(Plane& reflectance, const TruthBubble& bubble, double share,
                const Graphite& graphite, SeededRandom& random) {
  const int reach = static_cast<int>(std::ceil(bubble.radius));
  const double radius2 = bubble.radius * bubble.radius;
  // The test is strict, so a pixel exactly at the radius is left out.
  const auto inside = [&](int dx, int dy) { return dx * dx + dy * dy < radius2; };
  // The disc is counted first so that `share` can become a pixel count. For radius 2, the centre,
  // its four neighbours and four diagonals pass, giving 9, and a share of 0.5 gives lround(4.5) =
  // 5 pixels.
  long total = 0;
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) total += inside(dx, dy) ? 1 : 0;
  }
  long left = std::lround(std::min(share, 1.0) * static_cast<double>(total));
  // Columns (dx) are the outer loop, so a partial fill grows from the left edge across.
  for (int dx = -reach; dx <= reach && left > 0; ++dx) {
    for (int dy = -reach; dy <= reach && left > 0; ++dy) {
      if (!inside(dx, dy)) continue;
      --left;
      Darken(reflectance, bubble.x + dx, bubble.y + dy, 1.0, graphite, random);
    }
  }
}

void ErasureSmudge(Plane& reflectance, const TruthBubble& bubble, const Graphite& graphite,
                   SeededRandom& random) {
  // The bounds are inclusive, so the centre moves by up to 2 pixels each way.
  const int cx = bubble.x + random.Between(-2, 2);
  const int cy = bubble.y + random.Between(-2, 2);
  const double fade = bubble.radius / 3;
  const int reach = static_cast<int>(std::ceil(bubble.radius + fade));
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const double distance = std::hypot(dx, dy);
      // Strength is full inside the radius and falls linearly to 0 at radius + fade. For radius 9,
      // fade is 3, and a distance of 10.5 gives (12 - 10.5) / 3 = 0.5.
      const double strength = std::clamp((bubble.radius + fade - distance) / fade, 0.0, 1.0);
      if (strength > 0) Darken(reflectance, cx + dx, cy + dy, strength, graphite, random);
    }
  }
}

}  // namespace markwise::formgen
