/*
 * Reads page sizes straight from a TIFF's headers, without the image library, by walking its chain
 * of image file directories. TiffReader learns the byte order from the header's first two bytes,
 * then reads numbers in that order through the caller's DescriptorReader. FirstDirectoryOffset
 * checks the header; ReadDirectory picks width, height, bits, samples and compression out of one
 * directory and reports the next directory's offset. Both public readers put the file's position
 * back where they found it, so callers may use them in the middle of reading the file.
 */
#include "decode/tiff_page_size.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <set>

namespace markwise {

namespace {

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
// Directories claiming more entries than this are refused as damaged.
constexpr std::uint16_t kMaxEntries = 4096;

class TiffReader {
 public:
  explicit TiffReader(DescriptorReader& file) : file_(file) {}

  bool ReadOrder() {
    std::array<unsigned char, 2> order{};
    if (!Read(order.data(), 2)) return false;
    // 'II' means little-endian numbers, 'MM' big-endian; anything else is not a TIFF.
    if (order[0] == 'I' && order[1] == 'I') {
      little_ = true;
    } else if (order[0] == 'M' && order[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    return true;
  }
  std::optional<std::uint32_t> Number(int bytes) {
    std::array<unsigned char, 4> raw{};
    if (!Read(raw.data(), static_cast<std::size_t>(bytes))) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      // Example: the bytes 2A 00 read little-endian give 0x2A = 42; read big-endian they give
      // 0x2A00.
      const int shift = 8 * (little_ ? i : bytes - 1 - i);
      value |= static_cast<std::uint32_t>(raw[static_cast<std::size_t>(i)]) << shift;
    }
    return value;
  }
  bool Seek(std::uint32_t offset) { return file_.Seek(offset, SEEK_SET); }

 private:
  bool Read(unsigned char* bytes, std::size_t count) {
    return file_.Read(bytes, 1, count) == count;
  }
  DescriptorReader& file_;
  bool little_ = true;
};

// One directory entry's first value, when it is a short or a long; the
// values of an entry that holds more than fit in it are read where they are.
std::optional<std::uint32_t> FirstValue(TiffReader& tiff, std::uint32_t entryEnd) {
  const auto type = tiff.Number(2);
  const auto count = tiff.Number(4);
  // Values of other types, and entries with no values, are reported as absent.
  if (!type || !count || *count == 0 || (*type != kShort && *type != kLong)) return std::nullopt;
  const int size = *type == kShort ? 2 : 4;
  // An entry has 4 bytes for its values; when they need more, those 4 bytes hold the offset of the
  // values instead. Example: BitsPerSample 8, 8, 8 as three shorts needs 6 bytes, so the first 8
  // is read at that offset.
  if (static_cast<std::uint64_t>(*count) * static_cast<std::uint64_t>(size) > 4) {
    const auto elsewhere = tiff.Number(4);
    if (!elsewhere || !tiff.Seek(*elsewhere)) return std::nullopt;
  }
  const std::optional<std::uint32_t> value = tiff.Number(size);
  // Returning to entryEnd leaves the reader at the next entry wherever the value was read.
  if (!tiff.Seek(entryEnd)) return std::nullopt;
  return value;
}

// The size stated by the directory at `offset`, and where the next one is
// (0 after the last).
std::optional<StatedSize> ReadDirectory(TiffReader& tiff, std::uint32_t offset,
                                        std::uint32_t& next) {
  if (!tiff.Seek(offset)) return std::nullopt;
  const auto entries = tiff.Number(2);
  if (!entries || *entries > kMaxEntries) return std::nullopt;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  // Defaults for absent tags: one bit per sample, one sample, compression 1.
  std::uint32_t bits = 1;
  std::uint32_t samples = 1;
  std::uint32_t compression = 1;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    // Entries are 12 bytes each after the 2-byte count, so entry i ends at offset + 2 + 12 * (i +
    // 1).
    const std::uint64_t end = std::uint64_t{offset} + 2 + 12 * (std::uint64_t{i} + 1);
    if (end > UINT32_MAX) return std::nullopt;
    const auto entryEnd = static_cast<std::uint32_t>(end);
    const auto tag = tiff.Number(2);
    if (!tag) return std::nullopt;
    const std::optional<std::uint32_t> value = FirstValue(tiff, entryEnd);
    // FirstValue can give up partway through an entry, so the reader moves to the entry's end
    // itself.
    if (!value && !tiff.Seek(entryEnd)) return std::nullopt;
    // A width or height entry without a usable value leaves that dimension unset, which refuses
    // the directory below.
    if (*tag == kImageWidth) width = value;
    if (*tag == kImageLength) height = value;
    if (*tag == kBitsPerSample && value) bits = *value;
    if (*tag == kSamplesPerPixel && value) samples = *value;
    if (*tag == kCompression && value) compression = *value;
  }
  if (!width || !height || bits == 0 || bits > 64 || samples == 0 || samples > 16) {
    return std::nullopt;
  }
  // After the last entry the reader stands at the 4-byte offset of the next directory.
  const auto following = tiff.Number(4);
  if (!following) return std::nullopt;
  next = *following;
  // Bits per pixel is bits per sample times samples, e.g. 8 * 3 = 24 for RGB.
  return StatedSize{*width, *height, static_cast<unsigned>(bits * samples), compression};
}

std::optional<std::uint32_t> FirstDirectoryOffset(TiffReader& tiff) {
  if (!tiff.ReadOrder()) return std::nullopt;
  const auto magic = tiff.Number(2);
  const auto first = tiff.Number(4);
  // 42 is the TIFF magic number, read in the file's byte order.
  if (!magic || *magic != 42 || !first) return std::nullopt;
  return first;
}

}  // namespace

std::optional<StatedSize> TiffFirstPageSize(DescriptorReader& file) {
  const std::int64_t position = file.Tell();
  TiffReader tiff(file);
  std::optional<StatedSize> size;
  std::uint32_t next = 0;
  if (const std::optional<std::uint32_t> first = FirstDirectoryOffset(tiff)) {
    size = ReadDirectory(tiff, *first, next);
  }
  file.Seek(position, SEEK_SET);
  return size;
}

std::uint64_t TotalPixels(const std::vector<StatedSize>& pages) {
  std::uint64_t total = 0;
  // Widened before multiplying, so 100000 * 100000 does not overflow 32 bits.
  for (const StatedSize& page : pages) total += std::uint64_t{page.width} * page.height;
  return total;
}

std::optional<std::vector<StatedSize>> TiffPageSizes(DescriptorReader& file, std::size_t maxPages) {
  const std::int64_t position = file.Tell();
  TiffReader tiff(file);
  std::vector<StatedSize> pages;
  std::set<std::uint32_t> seen;  // a directory chain that loops back is damaged
  std::optional<std::uint32_t> offset = FirstDirectoryOffset(tiff);
  bool sound = offset.has_value();
  // pages.size() <= maxPages lets the walk collect up to maxPages + 1 pages, one beyond the limit.
  while (sound && *offset != 0 && pages.size() <= maxPages) {
    std::uint32_t next = 0;
    const std::optional<StatedSize> size = ReadDirectory(tiff, *offset, next);
    // A directory offset met before ends the walk as damaged, as does a directory that cannot be
    // read.
    sound = size && seen.insert(*offset).second;
    if (sound) pages.push_back(*size);
    offset = next;
  }
  file.Seek(position, SEEK_SET);
  // Any damaged directory discards every page read, so the answer is the whole chain or nothing.
  if (!sound || pages.empty()) return std::nullopt;
  return pages;
}

}  // namespace markwise
