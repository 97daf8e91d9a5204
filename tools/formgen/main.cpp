// markwise-formgen: blank and filled synthetic forms with their ground truth.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/document_splitting.h"
#include "formgen/document_files.h"
#include "formgen/form_generator.h"
#include "formgen/grey_scan.h"
#include "formgen/truth_profile.h"

namespace fg = markwise::formgen;

namespace {

// Printed to stderr with exit code 2 when no command is given, and to stdout with code 0 for
// --help, -h or help.
constexpr const char* kUsage =
    "usage: markwise-formgen COMMAND [options]\n"
    "commands:\n"
    "  blank    a blank form, to build a profile from\n"
    "  filled   one filled-in page, optionally shifted, rotated and noisy\n"
    "  batch    many filled-in pages with their ground truth\n"
    "  profile  the profile file of a blank form, from its ground truth\n"
    "  sheet    a sheet with no form on it: blank, black bars or all black\n"
    "'markwise-formgen COMMAND --help' describes a command's options.\n";

// Appended to a command's help only when its Command has scans set. With ScanOptions' paper 232
// and print 24, a mark of darkness 0.5 lies at 232 − 0.5 × 208 = 128.
constexpr const char* kScanHelp =
    "Grey scans, as a scanner writes them (any of these options makes one):\n"
    "  --grey             eight-bit grey instead of one bit (JPEG at quality 80)\n"
    "  --texture          paper fibres: blotches and grain of about 2 %\n"
    "  --falloff F        light lost toward one corner the seed picks, 0 to 0.9\n"
    "  --blur S           the optics' blur, a Gaussian of S pixels, 0 to 5\n"
    "  --bleed            the print of the other side shows through\n"
    "Darkness is measured against the print: a mark of darkness D has the grey\n"
    "level paper - D * (paper - print) at its place.\n";

// The ranges shown here must match the Reader::Number calls in ReadLayout, Blank and ReadScan,
// which enforce them.
constexpr const char* kBlankHelp =
    "usage: markwise-formgen blank [--layout N] [--dpi D] --out FILE [--truth FILE]\n"
    "         [--grey] [--texture] [--falloff F] [--blur S] [--bleed] [--back] [--seed S]\n"
    "  --layout N     standard layout 0, 1, 2 or 3 (default 0)\n"
    "  --dpi D        resolution, 1 to 1200 (default 300)\n"
    "  --out FILE     .tif, .png, .jpg, .gif or .bmp\n"
    "  --truth FILE   also write the bubbles' places\n"
    "  --back         the sheet's unprinted back, grey: only bleed-through shows\n"
    "  --seed S       seed for the scan's texture, light and noise (default 1)\n";

// The ranges listed are enforced in Filled, ReadWarp and ReadScan. --outline changes the layout
// only when given.
constexpr const char* kFilledHelp =
    "usage: markwise-formgen filled [--layout N] [--dpi D] [--fill i,j,k | --fill-random P]\n"
    "         [--partial i:F,...] [--shift DX,DY] [--rotate DEG] [--noise P] [--seed S]\n"
    "         [--pencil D] [--smudge D] [--smudge-on i,j,k | --smudge-random P]\n"
    "         [--tilt DEG] [--scale S | --scale SX,SY] [--turn 90|180|270] [--outline PX]\n"
    "         [--grey] [--texture] [--falloff F] [--blur S] [--bleed] --out FILE [--truth FILE]\n"
    "  --fill i,j,k       bubble indices (from 0) to blacken\n"
    "  --fill-random P    blacken each bubble with probability P\n"
    "  --partial i:F,...  blacken share F (0 to 1) of bubble i\n"
    "  --shift DX,DY      move the print DX pixels right and DY down\n"
    "  --rotate DEG       turn the print counter-clockwise about the page centre,\n"
    "                     -45 to 45 degrees\n"
    "  --noise P          flip each pixel with probability P\n"
    "  --seed S           seed for random fills and noise (default 1)\n"
    "  --tilt DEG         turn the rendered page counter-clockwise about its\n"
    "                     centre, -10 to 10 degrees (the raster, as a feeder does)\n"
    "  --scale S|SX,SY    print scale, across and down apart if two, 0.8 to 1.2\n"
    "  --turn T           the sheet fed turned T degrees counter-clockwise: 90, 180, 270\n"
    "  --outline PX       outline width in pixels at the page's resolution, 0.5 to 10\n"
    "                     (default 2 at 300 dpi); a warped page is at most 600 dpi\n"
    "  --pencil D         fill in pencil of darkness D, 0 to 1 (grey)\n"
    "  --smudge D         erasure smudges of darkness D, 0 to 1, on the empty\n"
    "                     bubbles of --smudge-on, else on a share of them (grey)\n"
    "  --smudge-on i,j,k  bubble indices to smudge where they are not filled\n"
    "  --smudge-random P  share of the empty bubbles smudged (default 0.1)\n"
    "  --layout, --dpi, --out, --truth as for 'blank'\n";

// The kind names map to EmptySheet values through the table in Sheet.
constexpr const char* kSheetHelp =
    "usage: markwise-formgen sheet --kind blank|bars|black [--dpi D] [--noise P] [--seed S]\n"
    "         [--tilt DEG] [--grey] [--texture] [--falloff F] [--blur S] [--bleed] --out FILE\n"
    "  --kind K       blank: nothing printed; bars: black bars half an inch wide and\n"
    "                 apart across the page (a separator sheet); black: all ink (a misfeed)\n"
    "  --noise, --seed, --tilt as for 'filled'; --dpi, --out as for 'blank'\n";

// The file and truth names come from PageName and WriteDocument.
constexpr const char* kBatchHelp =
    "usage: markwise-formgen batch [--layout N] [--dpi D] --pages K\n"
    "         --ext tif|png|jpg|gif|bmp|pdf [--pages-per-file N]\n"
    "         --out-dir DIR [--seed S] [--max-shift PX] [--rotate-max DEG]\n"
    "         [--fill-random P] [--noise P] [--pencil D] [--smudge D] [--smudge-random P]\n"
    "         [--tilt DEG] [--scale S | --scale SX,SY] [--turn 90|180|270] [--outline PX]\n"
    "         [--grey] [--texture] [--falloff F] [--blur S] [--bleed]\n"
    "Writes DIR/page0001.EXT ... with a .truth file beside each page.\n"
    "  --pages K          number of pages, 1 to 99999\n"
    "  --pages-per-file N put N pages in each file, as a scanner's batch: DIR/batch0001.tif\n"
    "                     (multi-page TIFF) or .pdf, 1 to 2000, the last file taking what\n"
    "                     is left; each page's truth is named as Markwise names the page\n"
    "                     when it splits the file: batch0001-p001.truth. A PDF holds each\n"
    "                     page as a grey image of its size at --dpi.\n"
    "  --max-shift PX     shift each page by up to PX pixels each way (default 0)\n"
    "  --rotate-max DEG   turn each page by up to DEG degrees either way (default 0)\n"
    "  --fill-random P    share of bubbles blackened (default 0.2)\n"
    "  --noise P          flip each pixel with probability P (default 0)\n"
    "  --seed S           the series (default 1)\n"
    "  --pencil D         fill in pencil of darkness D, 0 to 1 (grey)\n"
    "  --smudge D         erasure smudges of darkness D, 0 to 1 (grey)\n"
    "  --smudge-random P  share of the empty bubbles smudged (default 0.1)\n"
    "  --tilt, --scale, --turn, --outline as for 'filled', the same on every page\n";

constexpr const char* kProfileHelp =
    "usage: markwise-formgen profile [--layout N] [--dpi D] --out FILE.bsp [--image PATH]\n"
    "         [--active 1|0]\n"
    "Writes the profile that a perfect bubble detection would make from the blank\n"
    "form: every bubble at its printed place, named as printed. The profile takes\n"
    "its name from FILE.\n"
    "  --image PATH   the blank-form image the profile names (default: none)\n"
    "  --active 1|0   whether processing uses the profile (default 1)\n"
    "  --layout, --dpi as for 'blank'\n";

using Options = std::map<std::string, std::string>;

// Code 2 marks a usage error, the default. Callers pass 1 when rendering or writing fails.
int Fail(const std::string& reason, int code = 2) {
  std::cerr << "markwise-formgen: " << reason << "\n";
  return code;
}

// The whole text must parse: "", " 5", "+5" and "3x" all fail, and "1.5" fails as an int. "nan"
// parses as a double, so callers filter it with comparisons.
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// Always returns at least one part: "" gives {""}, "3,-2" gives {"3","-2"}, and "1,,2" gives an
// empty middle part that ParseNumber then refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Switches that take no value: given, they read as "1".
const std::set<std::string> kSwitches = {"--grey", "--texture", "--bleed", "--back"};

// Reads "--name value" pairs and switches; only `allowed` names are accepted.
std::optional<Options> ParseOptions(const std::vector<std::string>& args,
                                    const std::set<std::string>& allowed, std::string& error) {
  // args[0] is the command name, so the pairs start at index 1. Bare positional words are refused
  // as unknown options.
  Options options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (allowed.count(name) == 0) {
      error = "unknown option '" + name + "' for " + args[0];
      return std::nullopt;
    }
    if (kSwitches.count(name) != 0) {
      options[name] = "1";
      continue;
    }
    // The next argument is taken as the value whatever it looks like, so "--out --truth" sets
    // --out to "--truth".
    if (++i >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    // A repeated option keeps its last value.
    options[name] = args[i];
  }
  return options;
}

// The checked values of a command's options.
class Reader {
 public:
  // Holds a reference, so the Options must outlive the Reader; each command builds its Reader from
  // its own parameter.
  explicit Reader(const Options& options) : options_(options) {}

  bool Has(const std::string& name) const { return options_.count(name) != 0; }
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // A missing option records a complaint and yields an empty string, so the caller can go on
  // reading and check ok() once at the end.
  std::string Text(const std::string& name) {
    if (!Has(name)) Complain(name + " is required");
    return Has(name) ? options_.at(name) : std::string();
  }
  template <typename T>
  T Number(const std::string& name, T fallback, T low, T high) {
    if (!Has(name)) return fallback;
    const std::optional<T> value = ParseNumber<T>(options_.at(name));
    if (!value || !(*value >= low && *value <= high)) {  // refuses nan too
      Complain(name + " must be a number from " + Show(low) + " to " + Show(high));
      return fallback;
    }
    return *value;
  }
  // Only the first reason is kept, so the error reported is the earliest failed check in the
  // command's reading order.
  void Complain(const std::string& reason) {
    if (error_.empty()) error_ = reason;
  }

 private:
  template <typename T>
  static std::string Show(T value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
  }

  const Options& options_;
  std::string error_;
};

// "2,5,2" gives {2,5}, since duplicates collapse. The first bad index complains and returns an
// empty set, dropping the earlier good ones.
std::set<int> ParseFillList(const std::string& text, int count, Reader& reader,
                            const std::string& option = "--fill") {
  std::set<int> filled;
  for (const std::string& part : Split(text, ',')) {
    const std::optional<int> index = ParseNumber<int>(part);
    if (!index || *index < 0 || *index >= count) {
      reader.Complain(option + ": '" + part + "' is not a bubble index from 0 to " +
                      std::to_string(count - 1));
      return {};
    }
    filled.insert(*index);
  }
  return filled;
}

// "3:0.5,7:1" gives {3:0.5, 7:1}. Each part must split into exactly two pieces, so "3:0.5:1" is
// refused. A repeated index keeps its last share.
std::map<int, double> ParsePartials(const std::string& text, int count, Reader& reader) {
  std::map<int, double> partial;
  for (const std::string& part : Split(text, ',')) {
    const std::vector<std::string> pair = Split(part, ':');
    const std::optional<int> index = pair.size() == 2 ? ParseNumber<int>(pair[0]) : std::nullopt;
    const std::optional<double> share =
        pair.size() == 2 ? ParseNumber<double>(pair[1]) : std::nullopt;
    if (!index || !share || *index < 0 || *index >= count || !(*share >= 0 && *share <= 1)) {
      reader.Complain("--partial: '" + part + "' is not INDEX:SHARE with a share from 0 to 1");
      return {};
    }
    partial[*index] = *share;
  }
  return partial;
}

// "3,-2" gives shiftX 3 and shiftY −2. No range is checked here, and on failure render keeps its
// previous shift.
void ParseShift(const std::string& text, fg::RenderOptions& render, Reader& reader) {
  const std::vector<std::string> pair = Split(text, ',');
  const std::optional<int> dx = pair.size() == 2 ? ParseNumber<int>(pair[0]) : std::nullopt;
  const std::optional<int> dy = pair.size() == 2 ? ParseNumber<int>(pair[1]) : std::nullopt;
  if (!dx || !dy) return reader.Complain("--shift must be DX,DY in whole pixels");
  render.shiftX = *dx;
  render.shiftY = *dy;
}

// The raster's tilt, print scale and quarter turn, and the outline width.
void ReadWarp(Reader& reader, const Options& options, fg::FormLayout& layout,
              fg::RenderOptions& render) {
  // Must run after ReadLayout, since the outline conversion below divides by render.dpi.
  render.warp.tilt = reader.Number("--tilt", 0.0, -10.0, 10.0);
  if (reader.Has("--scale")) {
    const std::vector<std::string> parts = Split(options.at("--scale"), ',');
    std::optional<double> x = ParseNumber<double>(parts[0]);
    // One number scales both axes alike: "1.1" sets both to 1.1, while "0.9,1.1" sets them apart.
    std::optional<double> y = parts.size() == 2 ? ParseNumber<double>(parts[1]) : x;
    // Rejects a missing value and NaN, as well as values out of range.
    const auto inRange = [](const std::optional<double>& v) { return v && *v >= 0.8 && *v <= 1.2; };
    if (parts.size() > 2 || !inRange(x) || !inRange(y)) {
      reader.Complain("--scale must be S or SX,SY with numbers from 0.8 to 1.2");
    } else {
      render.warp.scaleX = *x;
      render.warp.scaleY = *y;
    }
  }
  // Number accepts 0 to 270, and the multiple-of-90 test then refuses values such as 45. A value
  // of 0 leaves the sheet unturned.
  render.warp.turn = reader.Number("--turn", 0, 0, 270);
  if (render.warp.turn % 90 != 0) reader.Complain("--turn must be 90, 180 or 270");
  if (reader.Has("--outline")) {
    // Pixels divided by dots per inch gives inches: 2 px at 300 dpi is about 0.0067.
    layout.outlineWidth = reader.Number("--outline", 2.0, 0.5, 10.0) / render.dpi;
  }
  if (render.warp.Any() && render.dpi > 600) reader.Complain("a warped page is at most 600 dpi");
}

// Layout and resolution, common to every command.
fg::FormLayout ReadLayout(Reader& reader, fg::RenderOptions& render) {
  // A bad --layout complains and falls back to layout 0, but the error stops the command before
  // anything is drawn.
  const int variant = reader.Number("--layout", 0, 0, fg::StandardLayoutCount() - 1);
  render.dpi = reader.Number("--dpi", 300, 1, 1200);
  return fg::StandardLayout(variant);
}

// The options that make a grey scan, each command taking those it lists.
const std::set<std::string> kScanOptions = {
    "--grey", "--texture", "--falloff", "--blur",      "--bleed",
    "--back", "--pencil",  "--smudge",  "--smudge-on", "--smudge-random"};

// Any one scan option switches the page to grey, so --pencil or --blur alone makes a grey scan.
// Each command's allowed set decides which of these can appear.
bool WantsScan(const Reader& reader) {
  for (const std::string& name : kScanOptions) {
    if (reader.Has(name)) return true;
  }
  return false;
}

// How the page is scanned in grey; the smudged bubbles are chosen per page.
fg::ScanOptions ReadScan(Reader& reader) {
  // Switch options count by their presence alone. Paper, print and noise keep the ScanOptions
  // defaults, and smudged stays empty for the caller to fill per page.
  fg::ScanOptions scan;
  scan.texture = reader.Has("--texture");
  scan.bleed = reader.Has("--bleed");
  scan.falloff = reader.Number("--falloff", 0.0, 0.0, 0.9);
  scan.blur = reader.Number("--blur", 0.0, 0.0, 5.0);
  scan.pencil = reader.Number("--pencil", 1.0, 0.0, 1.0);
  scan.smudge = reader.Number("--smudge", 0.3, 0.0, 1.0);
  if (reader.Has("--back")) scan.side = fg::SheetSide::kBack;
  return scan;
}

// The bubbles --smudge smudges on one page: those listed, else a share of
// the empty ones chosen by the page's seed.
std::set<int> SmudgedBubbles(Reader& reader, const Options& options, int count,
                             const fg::RenderOptions& render) {
  // Pages get no smudges unless --smudge or --smudge-on is given, even when other scan options
  // are.
  if (!reader.Has("--smudge") && !reader.Has("--smudge-on")) return {};
  if (reader.Has("--smudge-on")) {
    std::set<int> listed = ParseFillList(options.at("--smudge-on"), count, reader, "--smudge-on");
    // A bubble both filled and listed stays unsmudged, keeping the rule that a filled bubble has
    // no smudge.
    for (const int filled : render.filled) listed.erase(filled);
    return listed;
  }
  const double share = reader.Number("--smudge-random", 0.1, 0.0, 1.0);
  // Derived from the page's seed, so the same seed repeats the same smudges. The second argument
  // differs from the 0 that Filled mixes in for its random fills.
  return fg::RandomSmudges(static_cast<std::size_t>(count), render.filled, share,
                           fg::MixSeed(render.seed, 9));
}

// The page as printed in one bit, or as scanned in grey.
fg::Page Draw(const fg::FormLayout& layout, const fg::RenderOptions& render,
              const std::optional<fg::ScanOptions>& scan) {
  return scan ? fg::ScanForm(layout, render, *scan) : fg::RenderForm(layout, render);
}

int Write(const fg::Page& page, const std::string& out, const std::string& truth) {
  // A null bitmap exits with code 1 before any file is touched.
  if (!page.bitmap) return Fail("cannot render the page (out of memory?)", 1);
  std::string reason;
  if (!fg::SavePage(page.bitmap.get(), out, &reason)) return Fail(reason, 1);
  // The truth file is written only after the image is saved, and only when a path is given. A
  // failure here leaves the image in place without its truth.
  if (!truth.empty() && !fg::WriteGroundTruth(page.truth, truth)) {
    return Fail("cannot write " + truth, 1);
  }
  return 0;
}

// Every option is read before the single ok() test, so one run reports the earliest problem in
// reading order.
int Blank(const Options& options) {
  Reader reader(options);
  fg::RenderOptions render;
  const fg::FormLayout layout = ReadLayout(reader, render);
  render.seed = reader.Number<std::uint64_t>("--seed", 1, 0, UINT64_MAX);
  const std::optional<fg::ScanOptions> scan =
      WantsScan(reader) ? std::optional(ReadScan(reader)) : std::nullopt;
  const std::string out = reader.Text("--out");
  if (!reader.ok()) return Fail(reader.error());
  return Write(Draw(layout, render, scan), out, reader.Has("--truth") ? options.at("--truth") : "");
}

int Filled(const Options& options) {
  Reader reader(options);
  fg::RenderOptions render;
  const fg::FormLayout layout = ReadLayout(reader, render);
  const int count = static_cast<int>(layout.bubbles.size());
  render.seed = reader.Number<std::uint64_t>("--seed", 1, 0, UINT64_MAX);
  // Both options are still parsed, but the recorded complaint stops the command before drawing.
  if (reader.Has("--fill") && reader.Has("--fill-random")) {
    reader.Complain("give --fill or --fill-random, not both");
  }
  if (reader.Has("--fill")) render.filled = ParseFillList(options.at("--fill"), count, reader);
  if (reader.Has("--fill-random")) {
    const double p = reader.Number("--fill-random", 0.0, 0.0, 1.0);
    render.filled = fg::RandomFills(layout.bubbles.size(), p, fg::MixSeed(render.seed, 0));
  }
  if (reader.Has("--partial"))
    render.partial = ParsePartials(options.at("--partial"), count, reader);
  if (reader.Has("--shift")) ParseShift(options.at("--shift"), render, reader);
  render.rotation = reader.Number("--rotate", 0.0, -45.0, 45.0);
  render.noise = reader.Number("--noise", 0.0, 0.0, 1.0);
  // ReadWarp sets the outline width on this copy. The unwarped layout still supplies the bubble
  // count.
  fg::FormLayout warped = layout;
  ReadWarp(reader, options, warped, render);
  std::optional<fg::ScanOptions> scan;
  if (WantsScan(reader)) {
    scan = ReadScan(reader);
    // Runs after the fills are settled, because SmudgedBubbles drops the bubbles in render.filled.
    scan->smudged = SmudgedBubbles(reader, options, count, render);
  }
  const std::string out = reader.Text("--out");
  if (!reader.ok()) return Fail(reader.error());
  return Write(Draw(warped, render, scan), out, reader.Has("--truth") ? options.at("--truth") : "");
}

int Sheet(const Options& options) {
  Reader reader(options);
  static const std::map<std::string, fg::EmptySheet> kinds{{"blank", fg::EmptySheet::kBlank},
                                                           {"bars", fg::EmptySheet::kBars},
                                                           {"black", fg::EmptySheet::kBlack}};
  const std::string kind = reader.Text("--kind");
  const auto found = kinds.find(kind);
  // Checked only when --kind was present: a missing --kind already complained, and its empty text
  // would match no kind anyway.
  if (reader.ok() && found == kinds.end()) {
    reader.Complain("--kind must be blank, bars or black, not '" + kind + "'");
  }
  fg::RenderOptions render;
  render.dpi = reader.Number("--dpi", 300, 1, 1200);
  render.seed = reader.Number<std::uint64_t>("--seed", 1, 0, UINT64_MAX);
  render.noise = reader.Number("--noise", 0.0, 0.0, 1.0);
  render.warp.tilt = reader.Number("--tilt", 0.0, -10.0, 10.0);
  const std::optional<fg::ScanOptions> scan =
      WantsScan(reader) ? std::optional(ReadScan(reader)) : std::nullopt;
  const std::string out = reader.Text("--out");
  if (!reader.ok()) return Fail(reader.error());
  // found is dereferenced only after ok(), which holds only when --kind named a known kind. An
  // empty sheet writes no truth file.
  return Write(Draw(fg::EmptySheetLayout(found->second), render, scan), out, "");
}

// PageName(7) is "page0007" and PageName(12, "batch") is "batch0012". Numbers above 9999 use more
// digits, e.g. "page12345".
std::string PageName(int number, const char* prefix = "page") {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d", prefix, number);
  return name;
}

// A file of several pages, with each page's truth named after its page file.
int WriteDocument(std::vector<fg::Page>& pages, const std::filesystem::path& stem,
                  const std::string& ext, int dpi) {
  // Every page is checked before anything is saved. The raw pointers borrow from pages, which keep
  // ownership until the clear below.
  std::vector<FIBITMAP*> bitmaps;
  for (const fg::Page& page : pages) {
    if (!page.bitmap) return Fail("cannot render the page (out of memory?)", 1);
    bitmaps.push_back(page.bitmap.get());
  }
  const std::string path = stem.string() + "." + ext;
  std::string reason;
  // Only the PDF writer takes the dpi, to size each page's image.
  const bool saved = ext == "pdf" ? fg::SavePdf(bitmaps, dpi, path, &reason)
                                  : fg::SaveMultiPageTiff(bitmaps, path, &reason);
  if (!saved) return Fail(reason, 1);
  const int count = static_cast<int>(pages.size());
  for (int number = 1; number <= count; ++number) {
    // Each truth file takes the name PageFileName gives page `number` of `count`, with its
    // extension replaced by .truth.
    const std::string name = markwise::PageFileName(stem.filename().string(), number, count);
    const std::filesystem::path truth =
        stem.parent_path() / (std::filesystem::path(name).stem().string() + ".truth");
    if (!fg::WriteGroundTruth(pages[static_cast<std::size_t>(number - 1)].truth, truth.string())) {
      return Fail("cannot write " + truth.string(), 1);
    }
  }
  // Empties the batch so the caller can gather the next file. On an early return the pages stay,
  // but Batch then stops.
  pages.clear();
  return 0;
}

int Batch(const Options& options) {
  Reader reader(options);
  fg::RenderOptions base;
  // ReadWarp writes the outline width into this layout, so every page shares the same warp and
  // outline.
  fg::FormLayout layout = ReadLayout(reader, base);
  ReadWarp(reader, options, layout, base);
  // An absent --pages gives 0, which draws no pages. The required-option complaint below stops
  // that case.
  const int pages = reader.Number("--pages", 0, 1, 99999);
  // 0 when absent, meaning one image file per page unless the extension is pdf.
  const int perFile = reader.Number("--pages-per-file", 0, 1, 2000);
  const std::string ext = reader.Text("--ext");
  const std::filesystem::path dir = reader.Text("--out-dir");
  const auto seed = reader.Number<std::uint64_t>("--seed", 1, 0, UINT64_MAX);
  const int maxShift = reader.Number("--max-shift", 0, 0, 1000);
  const double maxRotation = reader.Number("--rotate-max", 0.0, 0.0, 45.0);
  const double fillShare = reader.Number("--fill-random", 0.2, 0.0, 1.0);
  const double noise = reader.Number("--noise", 0.0, 0.0, 1.0);
  std::optional<fg::ScanOptions> scan;
  if (WantsScan(reader)) scan = ReadScan(reader);
  if (!reader.Has("--pages")) reader.Complain("--pages is required");
  const std::set<std::string> exts{"tif", "png", "jpg", "gif", "bmp", "pdf"};
  if (reader.Has("--ext") && exts.count(ext) == 0) {
    reader.Complain("--ext must be tif, png, jpg, gif, bmp or pdf");
  }
  // A PDF is always a document; one page each unless told.
  const bool documents = perFile > 0 || ext == "pdf";
  if (documents && ext != "tif" && ext != "pdf") {
    reader.Complain("--pages-per-file needs --ext tif or pdf");
  }
  if (!reader.ok()) return Fail(reader.error());
  std::error_code ec;
  // A directory that already exists is not an error.
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message(), 1);

  std::vector<fg::Page> document;  // the pages of the file being gathered
  for (int number = 1; number <= pages; ++number) {
    // The page's random stream depends only on the seed and the page number, so any page can be
    // reproduced without the ones before it.
    fg::SeededRandom random(fg::MixSeed(seed, static_cast<std::uint64_t>(number)));
    fg::RenderOptions render = base;
    // seed + 1 makes the fills and scan seed differ from the shift and rotation stream above,
    // which uses the same page number.
    render.seed = fg::MixSeed(seed + 1, static_cast<std::uint64_t>(number));
    render.filled = fg::RandomFills(layout.bubbles.size(), fillShare, render.seed);
    render.shiftX = random.Between(-maxShift, maxShift);
    render.shiftY = random.Between(-maxShift, maxShift);
    // With no rotation allowed, nothing is drawn from the stream for it.
    render.rotation = maxRotation > 0 ? random.Between(-maxRotation, maxRotation) : 0.0;
    render.noise = noise;
    if (scan) {
      // Smudges are chosen per page, after that page's fills.
      scan->smudged =
          SmudgedBubbles(reader, options, static_cast<int>(layout.bubbles.size()), render);
    }
    if (documents) {
      document.push_back(Draw(layout, render, scan));
      // A PDF run with no --pages-per-file holds one page per file.
      const int size = std::max(perFile, 1);
      // With 5 pages and 2 per file, files are written at pages 2, 4 and 5: batch0001 holds 1–2,
      // batch0002 holds 3–4 and batch0003 holds 5.
      if (static_cast<int>(document.size()) == size || number == pages) {
        const std::filesystem::path stem = dir / PageName((number - 1) / size + 1, "batch");
        if (const int code = WriteDocument(document, stem, ext, render.dpi); code != 0) {
          return code;
        }
      }
      continue;
    }
    // A single-page run writes, for example, page0001.tif with page0001.truth beside it.
    const std::filesystem::path stem = dir / PageName(number);
    const int code =
        Write(Draw(layout, render, scan), stem.string() + "." + ext, stem.string() + ".truth");
    if (code != 0) return code;
  }
  std::cout << "wrote " << pages << " pages to " << dir.string() << "\n";
  return 0;
}

int Profile(const Options& options) {
  Reader reader(options);
  fg::RenderOptions render;
  const fg::FormLayout layout = ReadLayout(reader, render);
  const std::filesystem::path out = reader.Text("--out");
  const int active = reader.Number("--active", 1, 0, 1);
  if (!reader.ok()) return Fail(reader.error());
  // The bubbles' pixel places come with the drawing, as they are rounded there.
  const fg::Page blank = fg::RenderForm(layout, render);
  if (!blank.bitmap) return Fail("cannot render the form (out of memory?)", 1);
  const std::string image = reader.Has("--image") ? options.at("--image") : "";
  // The profile is named after the output file's stem: "answers.bsp" gives "answers".
  const std::string xml = fg::ProfileXml(blank.truth, out.stem().string(), image, active == 1);
  std::FILE* file = std::fopen(out.string().c_str(), "wb");
  if (file == nullptr) return Fail("cannot write " + out.string(), 1);
  const bool written = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
  // Both the full write and the close must succeed, since buffered data may only fail when the
  // file is closed.
  if (std::fclose(file) != 0 || !written) return Fail("cannot write " + out.string(), 1);
  return 0;
}

// options lists the names ParseOptions accepts, and scans only decides whether kScanHelp follows
// the help text.
struct Command {
  const char* help;
  std::set<std::string> options;
  int (*run)(const Options&);
  bool scans = false;  // takes the grey scan's options
};

// Takes the base set by value and returns it merged with more.
std::set<std::string> With(std::set<std::string> options, const std::set<std::string>& more) {
  options.insert(more.begin(), more.end());
  return options;
}

const std::map<std::string, Command>& Commands() {
  // Built once on first call. The scan options differ by command: only blank takes --back, only
  // filled takes --smudge-on, and profile takes none.
  static const std::map<std::string, Command> commands{
      {"blank",
       {kBlankHelp,
        With({"--layout", "--dpi", "--out", "--truth", "--seed"},
             {"--grey", "--texture", "--falloff", "--blur", "--bleed", "--back"}),
        &Blank, true}},
      {"filled",
       {kFilledHelp,
        With({"--layout", "--dpi", "--fill", "--fill-random", "--partial", "--shift", "--rotate",
              "--noise", "--seed", "--out", "--truth", "--tilt", "--scale", "--turn", "--outline"},
             {"--grey", "--texture", "--falloff", "--blur", "--bleed", "--pencil", "--smudge",
              "--smudge-on", "--smudge-random"}),
        &Filled, true}},
      {"batch",
       {kBatchHelp,
        With({"--layout", "--dpi", "--pages", "--pages-per-file", "--ext", "--out-dir", "--seed",
              "--max-shift", "--rotate-max", "--fill-random", "--noise", "--tilt", "--scale",
              "--turn", "--outline"},
             {"--grey", "--texture", "--falloff", "--blur", "--bleed", "--pencil", "--smudge",
              "--smudge-random"}),
        &Batch, true}},
      {"sheet",
       {kSheetHelp,
        With({"--kind", "--dpi", "--noise", "--seed", "--tilt", "--out"},
             {"--grey", "--texture", "--falloff", "--blur", "--bleed"}),
        &Sheet, true}},
      {"profile", {kProfileHelp, {"--layout", "--dpi", "--out", "--image", "--active"}, &Profile}},
  };
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the command.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage;
    return 0;
  }
  const auto command = Commands().find(args[0]);
  if (command == Commands().end()) return Fail("unknown command '" + args[0] + "' (try --help)");
  // A --help anywhere after the command wins over parsing, even in a value position such as "--out
  // --help".
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << command->second.help;
      if (command->second.scans) std::cout << kScanHelp;
      return 0;
    }
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(args, command->second.options, error);
  if (!options) return Fail(error);
  return command->second.run(*options);
}
