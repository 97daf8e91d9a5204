/*
 * Produces an eight-bit grey scan of a form. It renders the layout's print alone as one-bit, turns
 * it into a reflectance plane, and optionally darkens that plane with the other side's print
 * bleeding through. On the front it then draws pencil fills and erasure smudges, and finally
 * "photographs" the sheet: paper texture, paper level, corner falloff, blur and noise, giving a
 * grey bitmap. On the back, the sheet's own print is a blank copy of the layout, so only the bleed
 * shows. Each random effect takes its own seed, derived from options.seed with MixSeed and a
 * distinct tag.
 */
#include "formgen/grey_scan.h"

#include <algorithm>

#include "formgen/pencil_marks.h"
#include "formgen/scan_effects.h"
#include "formgen/seeded_random.h"

namespace markwise::formgen {

namespace {

// Blur of the other side's print: the paper between scatters it.
constexpr double kBleedBlur = 2.5;
// Paper texture's standard deviation, as a share of the paper's reflectance.
constexpr double kTexture = 0.02;

// The layout's print alone: no fills and no noise.
Page PrintOnly(const FormLayout& layout, const RenderOptions& options) {
  RenderOptions print = options;
  // Fills and noise are cleared because the marks are drawn later as graphite on the plane.
  print.filled.clear();
  print.partial.clear();
  print.noise = 0;
  return RenderForm(layout, print);
}

FormLayout Unprinted(const FormLayout& layout) {
  // Keeps the page size so that the back side's plane matches the front's dimensions.
  FormLayout blank = layout;
  blank.bubbles.clear();
  blank.decorations.clear();
  return blank;
}

// Reflectance of the sheet's printed side: paper 1, print `print`.
Plane PrintedSheet(FIBITMAP* printed, double print) {
  Plane sheet = InkCoverage(printed, false);
  // Any covered pixel takes the print reflectance, so there are no intermediate levels.
  for (float& value : sheet.values) value = value > 0 ? static_cast<float>(print) : 1.0f;
  return sheet;
}

// The other side's print, mirrored and scattered, darkens the paper a little.
void BleedThrough(Plane& sheet, FIBITMAP* otherSide, double print) {
  Plane other = InkCoverage(otherSide, true);
  Blur(other, kBleedBlur);
  // Darker print bleeds more. A print of 0.1 gives kBleedDarkness × 0.9, and each pixel is scaled
  // by 1 − darkening × coverage.
  const double darkening = kBleedDarkness * (1 - print);
  for (std::size_t i = 0; i < sheet.values.size(); ++i) {
    sheet.values[i] *= static_cast<float>(1 - darkening * static_cast<double>(other.values[i]));
  }
}

void DrawMarks(Plane& sheet, const GroundTruth& truth, const ScanOptions& scan, double print,
               std::uint64_t seed) {
  SeededRandom random(seed);
  const Graphite pencil{print, scan.pencil, 0.08};
  const Graphite smudge{print, scan.smudge, 0.06};
  for (std::size_t i = 0; i < truth.bubbles.size(); ++i) {
    const TruthBubble& bubble = truth.bubbles[i];
    // A bubble that is both filled and smudged gets only the pencil fill.
    if (bubble.fill > 0) {
      PencilFill(sheet, bubble, bubble.fill, pencil, random);
    } else if (scan.smudged.count(static_cast<int>(i)) != 0) {
      ErasureSmudge(sheet, bubble, smudge, random);
    }
  }
}

// From reflectance to grey levels as the scanner's light and optics give them.
Bitmap Photograph(Plane sheet, const ScanOptions& scan, const RenderOptions& options) {
  // Texture is applied before scaling by the paper level, so its deviation is relative to the
  // paper.
  if (scan.texture) AddPaperTexture(sheet, kTexture, MixSeed(options.seed, 1));
  for (float& value : sheet.values) value *= static_cast<float>(scan.paper);
  if (scan.falloff > 0) {
    DimTowardCorner(sheet, scan.falloff, SeededRandom(MixSeed(options.seed, 2)).Between(0, 3));
  }
  Blur(sheet, scan.blur);
  return GreyBitmap(sheet, scan.noise, MixSeed(options.seed, 3), options.dpi);
}

}  // namespace

Page ScanForm(const FormLayout& layout, const RenderOptions& options, const ScanOptions& scan) {
  const bool front = scan.side == SheetSide::kFront;
  Page printed = PrintOnly(front ? layout : Unprinted(layout), options);
  if (!printed.bitmap) return printed;
  // Print relative to paper: with print 0.1 and paper 0.9 this is 0.111. Photograph's
  // multiplication by the paper level turns it back into 0.1.
  const double print = std::clamp(scan.print / scan.paper, 0.0, 1.0);
  Plane sheet = PrintedSheet(printed.bitmap.get(), print);
  // Renders the layout's print a second time to serve as the other side.
  if (scan.bleed) BleedThrough(sheet, PrintOnly(layout, options).bitmap.get(), print);
  if (front) {
    for (std::size_t i = 0; i < printed.truth.bubbles.size(); ++i) {
      // PrintOnly cleared the fills, so the truth is given the requested fills again before the
      // marks are drawn from it.
      printed.truth.bubbles[i].fill = BubbleFill(options, static_cast<int>(i));
    }
    DrawMarks(sheet, printed.truth, scan, print, MixSeed(options.seed, 4));
  }
  Page page;
  page.truth = std::move(printed.truth);
  page.bitmap = Photograph(std::move(sheet), scan, options);
  return page;
}

std::set<int> RandomSmudges(std::size_t count, const std::set<int>& filled, double probability,
                            std::uint64_t seed) {
  std::set<int> smudged;
  // Reuses RandomFills with the same seed and drops any filled index, so a smudge never falls on a
  // filled bubble.
  for (const int index : RandomFills(count, probability, seed)) {
    if (filled.count(index) == 0) smudged.insert(index);
  }
  return smudged;
}

}  // namespace markwise::formgen
