#pragma once

#include <cstdint>
#include <set>

#include "formgen/form_generator.h"
#include "formgen/form_layout.h"

namespace markwise::formgen {

// Which side of the sheet is scanned: the form, or its unprinted back, where
// only the form's bleed-through shows.
enum class SheetSide { kFront, kBack };

// How a scanner sees the printed, filled-in sheet in grey. Darkness is
// measured against the print: a mark of darkness d has the grey level
// paper - d (paper - print) at its place, paper and print being the levels
// of the paper and of the form's printed lines there, light and texture
// included.
struct ScanOptions {
  double paper = 232;     // grey level of the paper in full light
  double print = 24;      // grey level of the print in full light
  double pencil = 1;      // darkness of the fills, 0 to 1
  double smudge = 0.3;    // darkness of the erasure smudges, 0 to 1
  std::set<int> smudged;  // bubbles with a smudge; a filled one has none
  bool texture = false;   // paper fibres: blotches and grain of about 2 %
  double falloff = 0;     // light lost toward one corner, 0 to 0.9
  double blur = 0;        // the optics' Gaussian blur, sigma in pixels
  bool bleed = false;     // the print of the other side shows through
  double noise = 1.5;     // sensor noise in grey levels (a standard deviation)
  SheetSide side = SheetSide::kFront;
};

// Darkness of the print of the other side as it shows through the paper.
inline constexpr double kBleedDarkness = 0.12;

// The sheet as a scanner writes it, in eight-bit grey (palette black to
// white): the form drawn as RenderForm draws it, the fills in pencil with a
// grain, smudges, the other side's print mirrored and blurred, paper texture,
// the light falling off toward a corner the seed picks, the optics' blur and
// sensor noise; options.noise is not used. The truth is RenderForm's; the
// back of the sheet holds no bubbles. The bitmap is null when RenderForm's
// would be.
Page ScanForm(const FormLayout& layout, const RenderOptions& options, const ScanOptions& scan);

// Each bubble that `filled` leaves empty is chosen with the given probability.
std::set<int> RandomSmudges(std::size_t count, const std::set<int>& filled, double probability,
                            std::uint64_t seed);

}  // namespace markwise::formgen
