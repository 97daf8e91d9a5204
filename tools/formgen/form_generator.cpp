/*
 * Renders a form layout into a one-bit FreeImage page and saves pages as image files. RenderForm
 * sizes the page from inches and dpi, clears a bitmap, and draws each decoration's rectangles
 * through a Placement (rotation about the page centre, then the shift). It then draws each bubble
 * as a distance band around a rounded centre, with a solid or partial fill, and records the ground
 * truth as it goes. Noise flips pixels last. A Canvas addresses the bottom-first rows from the
 * top. With a warp, RenderForm calls itself at double resolution without warp or noise, warps that
 * result down, and adds the noise afterwards. SavePage chooses the format by extension and makes a
 * grey or inverted copy when the format needs one.
 */
#include "formgen/form_generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

namespace markwise::formgen {

namespace {

// Also bounds the double-resolution pass of a warped render, so a warp allows at most 600 dpi.
constexpr int kMaxDpi = 1200;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x = 0;
  double y = 0;
};

// An inclusive range of page pixels.
struct Box {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
};

// lrint uses the current rounding mode, which by default sends halves to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(double value) {
  return static_cast<int>(std::lrint(value));
}

// Drops the floating-point dust of inch-to-pixel products, so that a radius of
// 14/300 inch is exactly 14 pixels at 300 dpi and the outline band's edges fall
// where they are meant to.
double Snap(double pixels) {
  // Rounds to a millionth of a pixel. A product such as 13.999999999999998 becomes exactly 14.
  return std::round(pixels * 1e6) / 1e6;
}

double Pixels(double inches, int dpi) {
  return Snap(inches * dpi);
}

// Page pixels seen from the top-left corner, row 0 at the top, over the bits of
// a one-bit bitmap (whose rows are stored bottom first).
class Canvas {
 public:
  // Keeps a raw pointer into the bitmap's bits, so the bitmap must outlive the canvas and must be
  // one bit per pixel. SetInk and Flip do not check bounds, so callers clip first or test Inside.
  explicit Canvas(FIBITMAP* bitmap)
      : bits_(FreeImage_GetBits(bitmap)),
        pitch_(FreeImage_GetPitch(bitmap)),
        width_(static_cast<int>(FreeImage_GetWidth(bitmap))),
        height_(static_cast<int>(FreeImage_GetHeight(bitmap))) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // A box lying wholly off the page comes back with x1 < x0 or y1 < y0, so the callers' loops
  // simply do not run.
  Box Clip(const Box& box) const {
    return {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width_ - 1),
            std::min(box.y1, height_ - 1)};
  }
  void SetInk(int x, int y) { Byte(x, y) |= Mask(x); }
  void Flip(int x, int y) { Byte(x, y) ^= Mask(x); }

 private:
  // Bit 7 is the leftmost pixel of a byte. For x = 10 this is byte 1 with mask 0x80 >> 2 = 0x20.
  static BYTE Mask(int x) { return static_cast<BYTE>(0x80u >> (x & 7)); }
  BYTE& Byte(int x, int y) {
    // Page row 0 is the last stored row, because FreeImage stores the bottom row first.
    const auto row = static_cast<std::size_t>(height_ - 1 - y);
    return bits_[row * pitch_ + static_cast<std::size_t>(x >> 3)];
  }

  BYTE* bits_;
  std::size_t pitch_;
  int width_;
  int height_;
};

// From the layout's unrotated pixels to the page: a rotation about the page
// centre, counter-clockwise as the page is seen (y runs down), then the shift.
class Placement {
 public:
  // The centre is at width/2.0 and height/2.0, and pixel centres sit at whole coordinates. With
  // rotation 90, a point 10 px right of the centre maps to 10 px above it.
  Placement(const RenderOptions& options, int width, int height)
      : dpi_(options.dpi),
        centre_{width / 2.0, height / 2.0},
        cos_(std::cos(options.rotation * kPi / 180.0)),
        sin_(std::sin(options.rotation * kPi / 180.0)),
        shift_{static_cast<double>(options.shiftX), static_cast<double>(options.shiftY)} {}

  double Pixels(double inches) const { return formgen::Pixels(inches, dpi_); }
  Point FromInches(double x, double y) const { return Map({Pixels(x), Pixels(y)}); }

  Point Map(Point p) const {
    const double x = p.x - centre_.x;
    const double y = p.y - centre_.y;
    return {centre_.x + x * cos_ + y * sin_ + shift_.x, centre_.y - x * sin_ + y * cos_ + shift_.y};
  }
  // Inverts Map: it removes the shift, then applies the transposed rotation, so Unmap(Map(p))
  // gives back p up to rounding.
  Point Unmap(Point p) const {
    const double x = p.x - shift_.x - centre_.x;
    const double y = p.y - shift_.y - centre_.y;
    return {centre_.x + x * cos_ - y * sin_, centre_.y + x * sin_ + y * cos_};
  }

 private:
  int dpi_;
  Point centre_;
  double cos_;
  double sin_;
  Point shift_;
};

// Centres a one-pixel span on the midpoint. At 100 dpi a 2/300 inch line spans 0.667 px, say 100
// to 100.667, and becomes 99.833 to 100.833, which contains the centre of pixel 100.
void WidenToOnePixel(double& low, double& high) {
  if (high - low >= 1.0) return;
  const double middle = (low + high) / 2;
  low = middle - 0.5;
  high = middle + 0.5;
}

// A pixel is ink when its centre, taken back to the unrotated page, lies in the
// rectangle; only the rotated rectangle's bounding box is visited. Thin lines
// at low resolutions are kept a pixel wide, or they could fall between pixel
// centres and vanish.
void DrawRect(Canvas& canvas, const Placement& place, const InchRect& rect) {
  double left = place.Pixels(rect.left);
  double top = place.Pixels(rect.top);
  double right = place.Pixels(rect.left + rect.width);
  double bottom = place.Pixels(rect.top + rect.height);
  WidenToOnePixel(left, right);
  WidenToOnePixel(top, bottom);
  Point low{1e300, 1e300};
  Point high{-1e300, -1e300};
  for (Point corner :
       {Point{left, top}, Point{right, top}, Point{left, bottom}, Point{right, bottom}}) {
    const Point p = place.Map(corner);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  // Adds one pixel of margin on every side so that no pixel is lost to rounding, then clips to the
  // page.
  const Box box =
      canvas.Clip({RoundToInt(std::floor(low.x)) - 1, RoundToInt(std::floor(low.y)) - 1,
                   RoundToInt(std::ceil(high.x)) + 1, RoundToInt(std::ceil(high.y)) + 1});
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      const Point u = place.Unmap({static_cast<double>(x), static_cast<double>(y)});
      // The test is half-open, so a span from 10 to 13 inks columns 10, 11 and 12, and rectangles
      // that meet never share a pixel.
      if (u.x >= left && u.x < right && u.y >= top && u.y < bottom) canvas.SetInk(x, y);
    }
  }
}

// The outline band of a bubble in pixels: inner <= distance <= outer.
struct Ring {
  // At 300 dpi the default layout gives radius 14, inner 13 and outer 15.
  double radius = 0;
  double inner = 0;
  double outer = 0;
};

// Blackens the first `share` of the interior pixels, column by column from the
// left and down each column, as a pencil stroke that stopped early.
void FillShare(Canvas& canvas, int cx, int cy, const Ring& ring, double share) {
  // The count includes pixels that fall off the page, so the share refers to the whole disc.
  // Off-page pixels use up part of the count but are not drawn.
  const int reach = static_cast<int>(std::ceil(ring.inner));
  const double inner2 = ring.inner * ring.inner;
  // Interior means strictly inside the inner edge, so a partial fill never touches the outline
  // band (d² >= inner²).
  auto interior = [&](int dx, int dy) { return dx * dx + dy * dy < inner2; };
  long total = 0;
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) total += interior(dx, dy) ? 1 : 0;
  }
  // With inner 13 there are about 530 interior pixels, and a share of 0.5 blackens roughly the
  // left half.
  long left = std::lrint(share * static_cast<double>(total));
  for (int dx = -reach; dx <= reach && left > 0; ++dx) {
    for (int dy = -reach; dy <= reach && left > 0; ++dy) {
      if (!interior(dx, dy)) continue;
      --left;
      if (canvas.Inside(cx + dx, cy + dy)) canvas.SetInk(cx + dx, cy + dy);
    }
  }
}

void DrawBubble(Canvas& canvas, int cx, int cy, const Ring& ring, double fill) {
  const int reach = static_cast<int>(std::ceil(ring.outer));
  const Box box = canvas.Clip({cx - reach, cy - reach, cx + reach, cy + reach});
  const double outer2 = ring.outer * ring.outer;
  // For a full fill, inner² = -1 accepts every distance, so the whole disc out to the outer edge
  // becomes ink. At 300 dpi the outline alone is 169 <= d² <= 225.
  const double inner2 = fill >= 1.0 ? -1.0 : ring.inner * ring.inner;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      const double d2 = static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy));
      if (d2 >= inner2 && d2 <= outer2) canvas.SetInk(x, y);
    }
  }
  // Fills of 0 or of at least 1 need no extra pass, because the band test above already covers
  // them.
  if (fill > 0.0 && fill < 1.0) FillShare(canvas, cx, cy, ring, fill);
}

// Flips pixels independently with probability p, jumping from one flip to the
// next instead of drawing a number for every pixel.
void AddNoise(Canvas& canvas, double p, std::uint64_t seed) {
  // The negated test also rejects NaN.
  if (!(p > 0.0)) return;
  SeededRandom random(seed);
  const auto width = static_cast<std::uint64_t>(canvas.width());
  // Pixels are numbered row by row from the top-left. Index i is pixel (i % width, i / width).
  const std::uint64_t total = width * static_cast<std::uint64_t>(canvas.height());
  for (std::uint64_t i = 0; i < total; ++i) {
    const std::uint64_t skip = random.Failures(p);
    // Compares against the pixels remaining instead of computing i + skip, so a huge skip can
    // neither overflow nor run past the last pixel. The loop's ++i then steps beyond the pixel
    // just flipped.
    if (skip >= total - i) break;
    i += skip;
    canvas.Flip(static_cast<int>(i % width), static_cast<int>(i / width));
  }
}

Bitmap NewBilevel(int width, int height, int dpi) {
  // Returns a null Bitmap if allocation fails, and callers test for that.
  Bitmap bitmap(FreeImage_Allocate(width, height, 1));
  if (!bitmap) return bitmap;
  RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
  // Index 0 is white and index 1 is black, so a set bit is ink and cleared bits are paper.
  palette[0] = {255, 255, 255, 0};  // paper
  palette[1] = {0, 0, 0, 0};        // ink
  // Clears pitch × height bytes, row padding included, so the page starts as all paper.
  std::memset(FreeImage_GetBits(bitmap.get()), 0,
              static_cast<std::size_t>(FreeImage_GetPitch(bitmap.get())) *
                  static_cast<std::size_t>(height));
  FreeImage_SetDotsPerMeterX(bitmap.get(), DotsPerMetre(dpi));
  FreeImage_SetDotsPerMeterY(bitmap.get(), DotsPerMetre(dpi));
  return bitmap;
}

void CopyResolution(FIBITMAP* from, FIBITMAP* to) {
  FreeImage_SetDotsPerMeterX(to, FreeImage_GetDotsPerMeterX(from));
  FreeImage_SetDotsPerMeterY(to, FreeImage_GetDotsPerMeterY(from));
}

// Eight-bit grey: ink 0, paper 255.
Bitmap GreyCopy(FIBITMAP* page) {
  const unsigned width = FreeImage_GetWidth(page);
  const unsigned height = FreeImage_GetHeight(page);
  Bitmap grey(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
  if (!grey) return grey;
  RGBQUAD* palette = FreeImage_GetPalette(grey.get());
  for (unsigned i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    palette[i] = {level, level, level, 0};
  }
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* from = FreeImage_GetScanLine(page, static_cast<int>(y));
    BYTE* to = FreeImage_GetScanLine(grey.get(), static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x) {
      to[x] = (from[x >> 3] & (0x80u >> (x & 7))) != 0 ? 0 : 255;
    }
  }
  CopyResolution(page, grey.get());
  return grey;
}

// One bit with palette black, white: the bits inverted, the picture the same.
Bitmap InkAsClearBitCopy(FIBITMAP* page) {
  Bitmap copy(FreeImage_Clone(page));
  if (!copy) return copy;
  const unsigned pitch = FreeImage_GetPitch(copy.get());
  const unsigned height = FreeImage_GetHeight(copy.get());
  BYTE* bits = FreeImage_GetBits(copy.get());
  for (std::size_t i = 0; i < static_cast<std::size_t>(pitch) * height; ++i) {
    bits[i] = static_cast<BYTE>(~bits[i]);
  }
  RGBQUAD* palette = FreeImage_GetPalette(copy.get());
  palette[0] = {0, 0, 0, 0};
  palette[1] = {255, 255, 255, 0};
  return copy;
}

// The extension keeps its dot, and lower-casing lets ".TIF" match ".tif". ".tiff" and ".jpeg"
// match no case below, and a path without an extension yields "".
std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string UnknownExtension(const std::string& ext) {
  return "cannot save as '" + ext + "': use .tif, .png, .jpg, .gif or .bmp";
}

struct SaveKind {
  FREE_IMAGE_FORMAT format;
  int flags;
};

// How a grey page is saved, as a scanner writes it: JPEG at the quality
// scanners use by default, the lossless formats as they are.
std::optional<SaveKind> GreyKind(const std::string& ext) {
  if (ext == ".tif") return SaveKind{FIF_TIFF, TIFF_LZW};
  if (ext == ".bmp") return SaveKind{FIF_BMP, 0};
  if (ext == ".png") return SaveKind{FIF_PNG, 0};
  if (ext == ".gif") return SaveKind{FIF_GIF, 0};
  // FreeImage's JPEG flags take a plain quality number from 0 to 100.
  if (ext == ".jpg") return SaveKind{FIF_JPEG, kScanJpegQuality};
  return std::nullopt;
}

void InitialiseOnce() {
  // call_once makes concurrent first saves initialise FreeImage exactly once.
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}

}  // namespace

unsigned DotsPerMetre(int dpi) {
  // Negative dpi counts as 0. 300 / 0.0254 = 11811.02, which rounds to 11811.
  return static_cast<unsigned>(std::lround(static_cast<double>(std::max(dpi, 0)) / 0.0254));
}

Page RenderForm(const FormLayout& layout, const RenderOptions& options) {
  Page page;
  // Each early return leaves the bitmap null and the truth default.
  if (options.dpi < 1 || options.dpi > kMaxDpi || !std::isfinite(options.rotation)) return page;
  if (options.warp.Any()) {
    if (2 * options.dpi > kMaxDpi) return page;
    RenderOptions fine = options;
    fine.dpi = 2 * options.dpi;
    // Shifts are in pixels, so they double along with the resolution.
    fine.shiftX = 2 * options.shiftX;
    fine.shiftY = 2 * options.shiftY;
    fine.warp = {};
    // Noise is left out of the fine pass so that it lands at the final resolution, with the
    // caller's seed, after warping.
    fine.noise = 0;
    page = WarpSheet(RenderForm(layout, fine), options.warp, options.dpi);
    if (!page.bitmap) return page;
    // The fine pass recorded doubled shifts, so the truth is given the shifts in the caller's
    // pixels.
    page.truth.shiftX = options.shiftX;
    page.truth.shiftY = options.shiftY;
    Canvas canvas(page.bitmap.get());
    AddNoise(canvas, options.noise, options.seed);
    return page;
  }
  // Letter paper at 300 dpi is 2550 × 3300.
  const int width = RoundToInt(Pixels(layout.pageWidth, options.dpi));
  const int height = RoundToInt(Pixels(layout.pageHeight, options.dpi));
  if (width < 1 || height < 1) return page;
  page.bitmap = NewBilevel(width, height, options.dpi);
  if (!page.bitmap) return page;

  Canvas canvas(page.bitmap.get());
  const Placement placement(options, width, height);
  // Drawing only ORs ink, so decorations and bubbles may overlap in any order. Noise comes after
  // all ink so that it can also flip printed pixels.
  for (const Decoration& decoration : layout.decorations) {
    for (const InchRect& rect : InkRects(decoration)) DrawRect(canvas, placement, rect);
  }
  // The radius stays fractional while the centres are rounded, so the truth records the exact
  // radius.
  const double radius = placement.Pixels(layout.bubbleRadius);
  // At least a pixel wide, so that low-resolution outlines stay closed.
  const double halfOutline = std::max(placement.Pixels(layout.outlineWidth), 1.0) / 2;
  const Ring ring{radius, radius - halfOutline, radius + halfOutline};
  // The truth's bubble list starts empty and grows in layout order, so truth index i, layout
  // bubble i and fill index i all match.
  page.truth = {layout.name,    options.dpi,      width, height, options.shiftX,
                options.shiftY, options.rotation, {}};
  for (std::size_t i = 0; i < layout.bubbles.size(); ++i) {
    const LayoutBubble& bubble = layout.bubbles[i];
    const Point centre = placement.FromInches(bubble.x, bubble.y);
    const int cx = RoundToInt(centre.x);
    const int cy = RoundToInt(centre.y);
    const double fill = BubbleFill(options, static_cast<int>(i));
    DrawBubble(canvas, cx, cy, ring, fill);
    page.truth.bubbles.push_back({bubble.name, cx, cy, radius, fill});
  }
  AddNoise(canvas, options.noise, options.seed);
  return page;
}

double BubbleFill(const RenderOptions& options, int index) {
  // Full fill wins over a partial share for the same index.
  if (options.filled.count(index) != 0) return 1.0;
  const auto it = options.partial.find(index);
  // The negated test maps negative and NaN shares to 0. A share of 1.7 is capped at 1.0, which
  // DrawBubble draws as a solid disc.
  if (it == options.partial.end() || !(it->second > 0.0)) return 0.0;
  return std::min(it->second, 1.0);
}

bool PageInk(FIBITMAP* page, int x, int y) {
  if (page == nullptr || FreeImage_GetBPP(page) != 1) return false;
  const int width = static_cast<int>(FreeImage_GetWidth(page));
  const int height = static_cast<int>(FreeImage_GetHeight(page));
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const BYTE* row = FreeImage_GetScanLine(page, height - 1 - y);
  // Reads the set bit directly without consulting the palette, as RenderForm stores ink.
  return (row[x >> 3] & (0x80u >> (x & 7))) != 0;
}

std::set<int> RandomFills(std::size_t count, double probability, std::uint64_t seed) {
  SeededRandom random(seed);
  std::set<int> filled;
  for (std::size_t i = 0; i < count; ++i) {
    // Draws one Uniform value per index in order, and an index is chosen when its draw is below
    // the probability.
    if (random.Uniform() < probability) filled.insert(static_cast<int>(i));
  }
  return filled;
}

bool SavePage(FIBITMAP* page, const std::string& path, std::string* reason) {
  // Writes the reason only when the caller passed somewhere to put it, and always yields false.
  auto fail = [reason](std::string text) {
    if (reason != nullptr) *reason = std::move(text);
    return false;
  };
  // A null page gives bpp 0 and fails with the first message.
  const unsigned bpp = page == nullptr ? 0 : FreeImage_GetBPP(page);
  if (bpp != 1 && bpp != 8) return fail("no one-bit or grey page to save");
  InitialiseOnce();
  const std::string ext = LowerExtension(path);
  if (bpp == 8) {
    const std::optional<SaveKind> kind = GreyKind(ext);
    if (!kind) return fail(UnknownExtension(ext));
    if (!FreeImage_Save(kind->format, page, path.c_str(), kind->flags)) {
      return fail("cannot write " + path);
    }
    return true;
  }
  // copy owns any converted bitmap, and image points at whatever is actually saved.
  Bitmap copy;
  FIBITMAP* image = page;
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  int flags = 0;
  if (ext == ".tif") {
    format = FIF_TIFF;
    // A one-bit TIFF is saved from the page itself, without conversion.
    flags = TIFF_CCITTFAX4;
  } else if (ext == ".bmp") {
    format = FIF_BMP;
    copy = InkAsClearBitCopy(page);
  } else if (ext == ".png" || ext == ".jpg" || ext == ".gif") {
    format = ext == ".png" ? FIF_PNG : ext == ".jpg" ? FIF_JPEG : FIF_GIF;
    flags = ext == ".jpg" ? JPEG_QUALITYSUPERB : 0;
    copy = GreyCopy(page);
  } else {
    return fail(UnknownExtension(ext));
  }
  if (copy) image = copy.get();
  // Every format except TIFF needs a copy, so a null copy here means the conversion's allocation
  // failed.
  if (format != FIF_TIFF && !copy) return fail("out of memory while converting the page");
  if (!FreeImage_Save(format, image, path.c_str(), flags)) return fail("cannot write " + path);
  return true;
}

}  // namespace markwise::formgen
