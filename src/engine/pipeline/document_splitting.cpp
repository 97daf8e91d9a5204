#include "engine/pipeline/document_splitting.h"

#include <algorithm>
#include <set>

#include "decode/image_decoding.h"
#include "engine/storage/bounded_read.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/safe_names.h"

namespace markwise {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr int kMinDigits = 3;
// Page files written before their group is flushed: each holds an open file.
constexpr std::size_t kPagesPerFlush = 32;

bool IsUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

std::string_view StemOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string MegapixelsText(std::uint64_t pixels) {
  return std::to_string(pixels / 1'000'000);
}

// Puts the written page files in place; false, with the reason, when any
// could not be. Every one counts as placed: one whose folder could not be
// flushed is in place all the same, and one that failed is gone already.
bool PlaceWritten(DurableGroup& group, const std::vector<std::string>& written,
                  std::vector<std::string>& placed, std::string& reason) {
  const std::vector<Status> flushed = group.Flush();
  placed.insert(placed.end(), written.begin(), written.end());
  for (const Status& status : flushed) {
    if (!status) {
      reason = status.error();
      return false;
    }
  }
  return true;
}

// Files still waiting in the group are removed with it.
DocumentSplit Undone(DurableGroup& group, const std::vector<std::string>& placed,
                     SplitOutcome outcome, std::string reason) {
  group.Remove(placed);
  return DocumentSplit{outcome, {}, std::move(reason)};
}

}  // namespace

std::optional<FREE_IMAGE_FORMAT> DocumentFormatOf(std::string_view name) {
  const std::string extension = UpperAscii(ExtensionOf(name));
  if (extension == "TIF" || extension == "TIFF") return FIF_TIFF;
  if (extension == "PDF") return kPdfFormat;
  return std::nullopt;
}

std::string PageFileName(std::string_view documentName, int page, int count) {
  const int digits = std::max(kMinDigits, static_cast<int>(std::to_string(count).size()));
  std::string number = std::to_string(page);
  number.insert(0, static_cast<std::size_t>(std::max(0, digits - static_cast<int>(number.size()))),
                '0');
  const std::string suffix = "-p" + number + ".tif";
  std::string_view stem = StemOf(documentName);
  if (stem.size() + suffix.size() > kMaxNameBytes) {
    std::size_t keep = kMaxNameBytes - suffix.size();
    // A character cut in half would make a name that is no text.
    while (keep > 0 && IsUtf8Continuation(stem[keep])) --keep;
    stem = stem.substr(0, keep);
  }
  return std::string(stem) + suffix;
}

namespace {

// The page's own name, unless another file holds it: a page waiting to be
// read or moved on (another document of the same stem, a scan so named) is
// never replaced. The same page from a split cut short is.
std::string FreePageName(const std::string& folder, const std::string& name,
                         const std::string& bytes, const std::set<std::string>& chosen) {
  const std::string path = folder + name;
  if (chosen.count(name) == 0 && !PathTaken(path)) return name;
  if (chosen.count(name) == 0) {
    const Expected<std::string> there = ReadBoundedFile(path, bytes.size() + 1);
    if (there && *there == bytes) return name;
  }
  return FreeNameIn(folder, name, chosen);
}

}  // namespace

DocumentSplit SplitDocument(const std::string& folder, const std::string& name,
                            const SplitLimits& limits, const FlushGrouping& grouping) {
  const std::optional<FREE_IMAGE_FORMAT> format = DocumentFormatOf(name);
  if (!format) return {};
  const std::string path = folder + name;
  const Expected<DocumentSurvey> survey = SurveyDocument(path, *format, FileLinks::Refuse);
  // A file that stopped the decoder is not given it again.
  if (!survey) return {SplitOutcome::Refused, {}, survey.error()};
  const int count = survey->pages;
  // A TIFF that is no document is loaded as a page, which says why it fails.
  if (*format == FIF_TIFF && count <= 1) return {};
  if (count == 0) return {SplitOutcome::Refused, {}, "the file is no PDF that can be read"};
  if (count > limits.maxPages) {
    return {SplitOutcome::Refused,
            {},
            "the file has more than " + std::to_string(limits.maxPages) + " pages"};
  }
  if (survey->totalPixels > limits.maxTotalPixels) {
    return {SplitOutcome::Refused,
            {},
            "its " + std::to_string(count) + " pages hold " + MegapixelsText(survey->totalPixels) +
                " megapixels, more than the limit of " + MegapixelsText(limits.maxTotalPixels)};
  }
  DurableGroup group(grouping);
  std::vector<std::string> names;
  std::vector<std::string> written;  // waiting in the group
  std::vector<std::string> placed;   // in place
  std::string reason;
  std::set<std::string> chosen;
  for (int page = 1; page <= count; ++page) {
    const Expected<std::string> bytes =
        DocumentPageFile(path, *format, page - 1, FileLinks::Refuse);
    if (!bytes) {
      return Undone(group, placed, SplitOutcome::Refused,
                    "page " + std::to_string(page) + ": " + bytes.error());
    }
    names.push_back(FreePageName(folder, PageFileName(name, page, count), *bytes, chosen));
    chosen.insert(names.back());
    const Expected<std::size_t> write = group.Write(folder + names.back(), *bytes);
    if (!write) return Undone(group, placed, SplitOutcome::NotWritten, write.error());
    written.push_back(folder + names.back());
    if (written.size() == kPagesPerFlush || page == count) {
      const bool ok = PlaceWritten(group, written, placed, reason);
      written.clear();
      if (!ok) return Undone(group, placed, SplitOutcome::NotWritten, reason);
    }
  }
  return {SplitOutcome::Split, std::move(names), {}};
}

}  // namespace markwise
