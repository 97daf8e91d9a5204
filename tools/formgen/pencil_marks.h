#pragma once

#include "formgen/ground_truth.h"
#include "formgen/scan_effects.h"
#include "formgen/seeded_random.h"

namespace markwise::formgen {

// Graphite on the sheet. Darkness is measured against the print: a mark of
// darkness d reflects 1 - d (1 - print) of the paper's light, where `print`
// is the reflectance of the form's printed lines, so that its grey level is
// paper - d (paper - print) whatever the light and the paper. The grain
// varies the darkness from pixel to pixel (a standard deviation) about d.
struct Graphite {
  double print = 0.1;
  double darkness = 1;
  double grain = 0.08;
};

// Fills share `share` of the bubble's disc out to the middle of its outline,
// column by column from the left as RenderForm fills; 1 fills it all. A mark
// never lightens what is printed under it.
void PencilFill(Plane& reflectance, const TruthBubble& bubble, double share,
                const Graphite& graphite, SeededRandom& random);

// What an erased mark leaves: a smear of the graphite's darkness over the
// bubble, a little off its centre, fading out over a third of the radius
// beyond it.
void ErasureSmudge(Plane& reflectance, const TruthBubble& bubble, const Graphite& graphite,
                   SeededRandom& random);

}  // namespace markwise::formgen
