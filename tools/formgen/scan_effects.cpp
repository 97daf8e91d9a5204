/*
 * Turns page ink and paper into simulated scan values. InkCoverage unpacks a one-bit FreeImage
 * page into a Plane. AddPaperTexture, DimTowardCorner and Blur change a plane in place, and
 * GreyBitmap rounds a plane of grey levels into an eight-bit palette bitmap with noise. Planes
 * keep row 0 at the top while FreeImage scan lines count from the bottom, so both conversions flip
 * rows. Each random effect builds its own SeededRandom from a seed, so it can be reproduced alone.
 */
#include "formgen/scan_effects.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "formgen/seeded_random.h"

namespace markwise::formgen {

namespace {

// Normal values on a grid `step` pixels apart, interpolated between its points.
void MultiplyBlotches(Plane& plane, double amount, int step, SeededRandom& random) {
  // The extra two points let the last pixels read grid point i + 1 and j + 1. For width 20 and
  // step 6, x = 19 gives i = 3, which needs point 4, and columns is 5.
  const int columns = plane.width / step + 2;
  const int rows = plane.height / step + 2;
  std::vector<float> grid(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (float& value : grid) value = static_cast<float>(amount * random.Normal());
  const auto at = [&](int i, int j) {
    return grid[static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
                static_cast<std::size_t>(i)];
  };
  for (int y = 0; y < plane.height; ++y) {
    const int j = y / step;
    const float v = static_cast<float>(y % step) / static_cast<float>(step);
    for (int x = 0; x < plane.width; ++x) {
      const int i = x / step;
      const float u = static_cast<float>(x % step) / static_cast<float>(step);
      // Bilinear interpolation: u and v are the fractions across the grid cell.
      const float top = at(i, j) + u * (at(i + 1, j) - at(i, j));
      const float bottom = at(i, j + 1) + u * (at(i + 1, j + 1) - at(i, j + 1));
      // The factor is 1 plus the interpolated value, so reflectance is scaled by roughly 1 ±
      // amount.
      plane.At(x, y) *= 1.0f + top + v * (bottom - top);
    }
  }
}

std::vector<float> GaussianKernel(double sigma) {
  // The kernel spans ±3 sigma. For sigma 1.2, reach is 4, giving 9 taps.
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
  double total = 0;
  for (int k = -reach; k <= reach; ++k) {
    const double weight = std::exp(-k * k / (2 * sigma * sigma));
    kernel[static_cast<std::size_t>(k + reach)] = static_cast<float>(weight);
    total += weight;
  }
  // Weights are normalised to sum to 1, so a flat area keeps its level.
  for (float& weight : kernel) weight = static_cast<float>(static_cast<double>(weight) / total);
  return kernel;
}

// Each row is copied with its end pixels repeated `reach` times beyond
// either end, so that the weighing needs no test at the edges.
void BlurRows(Plane& plane, const std::vector<float>& kernel) {
  const int reach = static_cast<int>(kernel.size() / 2);
  const auto width = static_cast<std::size_t>(plane.width);
  std::vector<float> line(width + 2 * static_cast<std::size_t>(reach));
  for (int y = 0; y < plane.height; ++y) {
    float* row = &plane.At(0, y);
    std::fill_n(line.begin(), reach, row[0]);
    std::copy_n(row, width, line.begin() + reach);
    std::fill_n(line.begin() + reach + static_cast<std::ptrdiff_t>(width), reach, row[width - 1]);
    for (std::size_t x = 0; x < width; ++x) {
      float sum = 0;
      // line[x + t] holds the source pixel at x + t - reach, clamped to the row's ends.
      for (std::size_t t = 0; t < kernel.size(); ++t) sum += kernel[t] * line[x + t];
      row[x] = sum;
    }
  }
}

// Row by row, weighing whole rows above and below, so that memory is read in
// its order.
void BlurColumns(Plane& plane, const std::vector<float>& kernel) {
  const int reach = static_cast<int>(kernel.size() / 2);
  // The output goes to a separate plane because every output row still needs unblurred rows above
  // and below it.
  Plane out(plane.width, plane.height, 0.0f);
  for (int y = 0; y < plane.height; ++y) {
    for (int t = -reach; t <= reach; ++t) {
      // Rows past the top or bottom repeat the edge row, matching the padding in BlurRows.
      const int from = std::clamp(y + t, 0, plane.height - 1);
      const float weight = kernel[static_cast<std::size_t>(t + reach)];
      for (int x = 0; x < plane.width; ++x) out.At(x, y) += weight * plane.At(x, from);
    }
  }
  plane = std::move(out);
}

}  // namespace

Plane InkCoverage(FIBITMAP* page, bool mirrored) {
  const int width = static_cast<int>(FreeImage_GetWidth(page));
  const int height = static_cast<int>(FreeImage_GetHeight(page));
  Plane coverage(width, height, 0.0f);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = FreeImage_GetScanLine(page, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const int from = mirrored ? width - 1 - x : x;
      // Eight pixels share a byte, most significant bit first. For pixel 10, that is byte 1 with
      // mask 0x20. A set bit counts as ink whatever the palette says.
      if ((row[from >> 3] & (0x80u >> (from & 7))) != 0) coverage.At(x, y) = 1.0f;
    }
  }
  return coverage;
}

void AddPaperTexture(Plane& reflectance, double amount, std::uint64_t seed) {
  SeededRandom random(seed);
  MultiplyBlotches(reflectance, amount, 6, random);
  for (float& value : reflectance.values) {
    // A finer per-pixel grain at half the amount, multiplied in after the blotches.
    value *= static_cast<float>(1.0 + 0.5 * amount * random.Normal());
  }
}

void DimTowardCorner(Plane& plane, double falloff, int corner) {
  const bool right = corner % 2 == 1;
  const bool bottom = corner >= 2;
  for (int y = 0; y < plane.height; ++y) {
    // v runs from 0 on the side away from the dim corner to nearly 1 at it. With falloff 0.2, the
    // page centre (u = v ≈ 0.5) is scaled by 1 - 0.2 × 0.5 / 2 = 0.95.
    const double v = static_cast<double>(bottom ? y : plane.height - 1 - y) / plane.height;
    for (int x = 0; x < plane.width; ++x) {
      const double u = static_cast<double>(right ? x : plane.width - 1 - x) / plane.width;
      plane.At(x, y) *= static_cast<float>(1.0 - falloff * (u * u + v * v) / 2);
    }
  }
}

void Blur(Plane& plane, double sigma) {
  // Written this way, a NaN sigma also returns without blurring.
  if (!(sigma > 0)) return;
  const std::vector<float> kernel = GaussianKernel(sigma);
  BlurRows(plane, kernel);
  BlurColumns(plane, kernel);
}

Bitmap GreyBitmap(const Plane& levels, double noise, std::uint64_t seed, int dpi) {
  Bitmap grey(FreeImage_Allocate(levels.width, levels.height, 8));
  // A null bitmap is returned if allocation fails.
  if (!grey) return grey;
  RGBQUAD* palette = FreeImage_GetPalette(grey.get());
  for (unsigned i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    palette[i] = {level, level, level, 0};
  }
  FreeImage_SetDotsPerMeterX(grey.get(), DotsPerMetre(dpi));
  FreeImage_SetDotsPerMeterY(grey.get(), DotsPerMetre(dpi));
  SeededRandom random(seed);
  for (int y = 0; y < levels.height; ++y) {
    BYTE* row = FreeImage_GetScanLine(grey.get(), levels.height - 1 - y);
    for (int x = 0; x < levels.width; ++x) {
      // Without noise, no random numbers are drawn at all.
      const double level =
          static_cast<double>(levels.At(x, y)) + (noise > 0 ? noise * random.Normal() : 0.0);
      // Levels are rounded, then clamped, so 255.6 rounds to 256 and is stored as 255.
      row[x] = static_cast<BYTE>(std::clamp(std::lround(level), 0L, 255L));
    }
  }
  return grey;
}

}  // namespace markwise::formgen
