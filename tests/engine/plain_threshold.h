/*
 * Splits the page into b-by-b blocks and records each block's mean and darkest grey. A block's
 * paper level is the highest mean within reach blocks of it, floored at half the median level. The
 * darkest-to-paper ratios below kDarkRatio give one page-wide contrast, rho, at their tenth
 * percentile. Each block then gets a threshold scaled by 256, and every pixel is compared against
 * a bilinear blend of the thresholds at the four block corners around it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/analysis/adaptive_threshold.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/grey_image.h"

namespace markwise {

// The automatic threshold exactly as defined, block by block and pixel by
// pixel with no shortcut: windows searched whole, percentiles taken from
// sorted lists, every pixel's bilinear numerator written out. The reference
// that AdaptiveThreshold is held to.
inline BilevelImage PlainAdaptiveThreshold(const GreyImage& page) {
  BilevelImage out = BilevelImage::Blank(page.width, page.height, page.dpiX, page.dpiY);
  if (page.empty()) return out;
  const ThresholdGrid grid = ThresholdGridFor(page.dpiX);
  const int b = grid.Block();
  const int columns = (page.width + b - 1) / b;
  const int rows = (page.height + b - 1) / b;
  const auto index = [&](int i, int j) { return static_cast<std::size_t>(j * columns + i); };

  std::vector<int> mean(index(0, rows)), least(index(0, rows));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      int sum = 0, count = 0, darkest = 255;
      for (int y = j * b; y < std::min(page.height, (j + 1) * b); ++y) {
        for (int x = i * b; x < std::min(page.width, (i + 1) * b); ++x) {
          sum += page.At(x, y);
          darkest = std::min<int>(darkest, page.At(x, y));
          ++count;
        }
      }
      // count is never zero, since an edge block still holds at least one pixel.
      mean[index(i, j)] = sum / count;
      least[index(i, j)] = darkest;
    }
  }

  std::vector<int> paper(mean.size());
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      int highest = 0;
      for (int wj = std::max(0, j - grid.reach); wj <= std::min(rows - 1, j + grid.reach); ++wj) {
        for (int wi = std::max(0, i - grid.reach); wi <= std::min(columns - 1, i + grid.reach);
             ++wi) {
          highest = std::max(highest, mean[index(wi, wj)]);
        }
      }
      paper[index(i, j)] = highest;
    }
  }
  std::vector<int> sorted = paper;
  std::sort(sorted.begin(), sorted.end());
  // The floor also keeps every paper level at 1 or more, so the ratio below never divides by zero.
  const int lowest = std::max(sorted[sorted.size() / 2] / 2, 1);
  for (int& level : paper) level = std::max(level, lowest);

  std::vector<int> dark;
  for (std::size_t k = 0; k < paper.size(); ++k) {
    const int ratio = std::min(256 * least[k] / paper[k], 255);
    if (ratio < kDarkRatio) dark.push_back(ratio);
  }
  if (dark.empty()) return out;
  std::sort(dark.begin(), dark.end());
  // Example: with 25 sorted dark ratios, dark[2], the third smallest, becomes rho.
  const int rho = dark[dark.size() / 10];

  std::vector<int> threshold(paper.size());
  for (std::size_t k = 0; k < paper.size(); ++k) {
    threshold[k] = paper[k] * (256 * 64 - kInkShare * (256 - rho)) / 64;
  }
  // A corner at block (i, j) averages, with truncation, the thresholds of the up to four blocks
  // that touch it. The pixel's own block is always among them, so count is at least 1.
  const auto corner = [&](int i, int j) {
    int sum = 0, count = 0;
    for (int bj = j - 1; bj <= j; ++bj) {
      for (int bi = i - 1; bi <= i; ++bi) {
        if (bi < 0 || bj < 0 || bi >= columns || bj >= rows) continue;
        sum += threshold[index(bi, bj)];
        ++count;
      }
    }
    return static_cast<std::int64_t>(sum / count);
  };
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const int i = x / b, j = y / b, u = x % b, v = y % b;
      // The four weights sum to b * b, so a pixel at a block's top-left (u = v = 0) takes the
      // corner(i, j) threshold alone. A pixel is ink when its grey times 256 is below the blended
      // threshold.
      const std::int64_t numerator = (b - u) * (b - v) * corner(i, j) +
                                     u * (b - v) * corner(i + 1, j) +
                                     (b - u) * v * corner(i, j + 1) + u * v * corner(i + 1, j + 1);
      out.SetInk(x, y, std::int64_t{page.At(x, y)} * 256 * b * b < numerator);
    }
  }
  return out;
}

}  // namespace markwise
