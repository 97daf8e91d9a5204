/*
 * Parses a TIFF file's bytes by hand to list the display tags of each page, and rejects any file
 * whose structure a reader could trip over. Read loads the file and gives the bytes to a private
 * instance. Pages checks the byte-order mark and the number 42, then walks the chain of
 * directories. Page scans each directory entry by entry, and Values decodes the SHORT or LONG
 * values of each entry. All reads go through Number and Inside, which check every offset against
 * the held bytes; Number returns 0 for anything outside the file and reads in the byte order that
 * Pages chose.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace markwise {

// The tags of one TIFF page that tell how a viewer will show it.
struct TiffPageTags {
  // A width or height left at 0 means the tag was missing, and Page rejects such a page.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // These defaults stand when a directory has no entry for the tag.
  std::uint32_t bitsPerSample = 1;
  std::uint32_t compression = 1;  // 4 = CCITT Group 4, 5 = LZW
  std::uint32_t photometric = 0;  // 0 = min-is-white, 1 = min-is-black, 3 = palette
};

// These are values a caller can compare with the fields above; they match the codes noted on
// compression and photometric.
inline constexpr std::uint32_t kCompressionGroup4 = 4;
inline constexpr std::uint32_t kPhotometricMinIsWhite = 0;
inline constexpr std::uint32_t kPhotometricPalette = 3;

// Reads the page directories of a TIFF file independently of the image
// library, checking what any reader relies on: the header, a directory chain
// that ends, and strips that lie inside the file. Empty when anything is off.
class TiffStructure {
 public:
  // Returns every page in file order, or nullopt if the header, any directory or any strip fails a
  // check; it never returns a partial list.
  static std::optional<std::vector<TiffPageTags>> Read(const std::string& path) {
    TiffStructure tiff(ReadBytes(path));
    return tiff.Pages();
  }

 private:
  explicit TiffStructure(std::string bytes) : bytes_(std::move(bytes)) {}

  std::optional<std::vector<TiffPageTags>> Pages() {
    // Eight bytes hold the two-byte order mark, the two-byte magic number and the four-byte offset
    // of the first directory.
    if (bytes_.size() < 8) return std::nullopt;
    if (bytes_.compare(0, 2, "II") == 0) {
      bigEndian_ = false;
    } else if (bytes_.compare(0, 2, "MM") == 0) {
      bigEndian_ = true;
    } else {
      return std::nullopt;
    }
    // Number already reads in the order just chosen, so 42 matches under either mark.
    if (Number(2, 2) != 42) return std::nullopt;
    std::vector<TiffPageTags> pages;
    // These are the directory offsets already walked; a chain that points back to one of them
    // would loop forever, so a repeat rejects the file.
    std::set<std::uint64_t> visited;
    for (std::uint64_t offset = Number(4, 4); offset != 0;
         offset = Number(offset + 2 + 12 * Number(offset, 2), 4)) {
      // Inside turns a directory offset past the end of the file into a rejection; without it,
      // Number would quietly read the count there as 0.
      if (!visited.insert(offset).second || !Inside(offset, 2)) return std::nullopt;
      const std::uint64_t entries = Number(offset, 2);
      // All the entries and the next-offset field must lie whole inside the file before any entry
      // is decoded.
      if (!Inside(offset + 2, 12 * entries + 4)) return std::nullopt;
      std::optional<TiffPageTags> page = Page(offset + 2, entries);
      if (!page) return std::nullopt;
      pages.push_back(*page);
    }
    // A chain whose first offset is 0 holds no page and counts as broken.
    if (pages.empty()) return std::nullopt;
    return pages;
  }

  // Here first is the offset of the first 12-byte entry. Unknown tags are skipped, and a repeated
  // tag keeps its last value.
  std::optional<TiffPageTags> Page(std::uint64_t first, std::uint64_t entries) {
    TiffPageTags page;
    std::vector<std::uint64_t> stripOffsets;
    std::vector<std::uint64_t> stripBytes;
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t entry = first + 12 * i;
      const std::vector<std::uint64_t> values = Values(entry);
      // Entries of other types, or whose values lie outside the file, are skipped rather than
      // rejected.
      if (values.empty()) continue;
      // The tag number is the entry's first two bytes. For the scalar tags only the first value is
      // kept, so three samples of 8 bits give bitsPerSample 8.
      switch (Number(entry, 2)) {
        case 256:
          page.width = static_cast<std::uint32_t>(values[0]);
          break;
        case 257:
          page.height = static_cast<std::uint32_t>(values[0]);
          break;
        case 258:
          page.bitsPerSample = static_cast<std::uint32_t>(values[0]);
          break;
        case 259:
          page.compression = static_cast<std::uint32_t>(values[0]);
          break;
        case 262:
          page.photometric = static_cast<std::uint32_t>(values[0]);
          break;
        case 273:
          stripOffsets = values;
          break;
        case 279:
          stripBytes = values;
          break;
        default:
          break;
      }
    }
    // A page needs a size and at least one strip, with one byte count for each strip offset.
    if (page.width == 0 || page.height == 0) return std::nullopt;
    if (stripOffsets.empty() || stripOffsets.size() != stripBytes.size()) return std::nullopt;
    // Each strip must lie wholly inside the file: in a 1000-byte file, offset 900 with 100 bytes
    // passes, but offset 900 with 101 bytes fails.
    for (std::size_t s = 0; s < stripOffsets.size(); ++s) {
      if (!Inside(stripOffsets[s], stripBytes[s])) return std::nullopt;
    }
    return page;
  }

  // The values of a SHORT or LONG entry; empty for other types.
  std::vector<std::uint64_t> Values(std::uint64_t entry) {
    const std::uint64_t type = Number(entry + 2, 2);
    const std::uint64_t count = Number(entry + 4, 4);
    // TIFF type 3 is SHORT (2 bytes) and type 4 is LONG (4 bytes).
    const std::uint64_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
    // A count above 100000 is refused, which bounds the vector built below.
    if (size == 0 || count == 0 || count > 100000) return {};
    std::uint64_t at = entry + 8;
    // Values that fit in four bytes lie in the entry itself; larger ones sit at the offset stored
    // there. Two SHORTs (4 bytes) are inline, while two LONGs (8 bytes) are not.
    if (size * count > 4) at = Number(entry + 8, 4);
    if (!Inside(at, size * count)) return {};
    std::vector<std::uint64_t> values;
    for (std::uint64_t i = 0; i < count; ++i) values.push_back(Number(at + size * i, size));
    return values;
  }

  // Checking offset first and then comparing length with size minus offset keeps offset + length
  // from wrapping around. An empty range right at the end, with offset equal to size and length 0,
  // counts as inside.
  bool Inside(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // Returns 0 when any byte lies outside the file. For II the bytes are taken from last to first,
  // so bytes 2A 00 give 0x2A, which is 42; under MM the bytes 00 2A give the same 42.
  std::uint64_t Number(std::uint64_t offset, std::uint64_t size) const {
    if (!Inside(offset, size)) return 0;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
      const auto byte =
          static_cast<unsigned char>(bytes_[offset + (bigEndian_ ? i : size - 1 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  std::string bytes_;
  // Pages sets this before any read past the mark, and every later Number call depends on it.
  bool bigEndian_ = false;
};

}  // namespace markwise
