/*
 * Checks that profile text survives the editor's open-and-save and then uses that text on a page.
 * ProfileRoundTripFault reads the text, writes it into the Profiles folder, saves it as the editor
 * does and reads it back, then compares the result with the first read. It then saves again and
 * requires the second and third reads to be identical. TryProfileOnPage reads the text as the only
 * active profile against a generated page and formats results from ReadPage and from ReadPageAs at
 * the first match.
 */
#include "inputs/profile_reader_input.h"

#include <cstddef>
#include <utility>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"
#include "engine/formats/current_profile.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_generator.h"

namespace markwise::fuzz {

namespace {

constexpr std::string_view kProfileName = "fuzz";

// What the editor does to a profile file opened and saved untouched.
Status SaveAsEditor(const std::string& path) {
  // Loads the document, moves its stored bubbles into the profile and saves it with its current
  // active state; the status of the first failing step is returned and no later step runs.
  CurrentProfile profile;
  profile.ProfileFilePath = path;
  if (Status loaded = LoadProfileDocument(profile); !loaded) return loaded;
  const Expected<std::vector<StoredBubble>> stored = ReadStoredBubbles(profile);
  if (!stored) return Status::Failure("stored bubbles: " + stored.error());
  TakeStoredBubbles(profile, *stored);
  return SaveProfile(profile, IsProfileActive(profile));
}

std::string WithoutControls(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    // Drops bytes below 0x20 other than tab, newline and carriage return; the cast to unsigned
    // keeps bytes of 0x80 and above.
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
  }
  return kept;
}

// Compares name, rectangle, in-use flag, ring length and group; any other bubble field may differ.
bool SameBubble(const OmrBubble& a, const OmrBubble& b) {
  return a.Name == b.Name && a.L == b.L && a.T == b.T && a.R == b.R && a.B == b.B &&
         a.InUse == b.InUse && a.RingLength == b.RingLength && a.Group == b.Group;
}

bool SameProfile(const Profile& a, const Profile& b) {
  // Used for the second-versus-third check, where Name and Active must also stay the same.
  if (a.Name != b.Name || a.Active != b.Active || a.Count != b.Count || a.DPI_X != b.DPI_X ||
      a.DPI_Y != b.DPI_Y || a.Verariz.size() != b.Verariz.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.Verariz.size(); ++i) {
    if (!SameBubble(a.Verariz[i], b.Verariz[i])) return false;
  }
  return true;
}

// The first save is judged more loosely: Name and Active may change, and a bubble name may lose
// control bytes, so a name with a control byte inside matches the saved name without it. The saved
// Count must still equal the number of saved bubbles.
std::optional<std::string> FirstSaveFault(const Profile& read, const Profile& saved) {
  if (saved.DPI_X != read.DPI_X || saved.DPI_Y != read.DPI_Y) return "the resolution changed";
  if (saved.Verariz.size() != read.Verariz.size()) return "the number of bubbles changed";
  if (static_cast<std::size_t>(saved.Count) != saved.Verariz.size()) {
    return "the saved Count is not the number of bubbles";
  }
  for (std::size_t i = 0; i < read.Verariz.size(); ++i) {
    OmrBubble expected = read.Verariz[i];
    expected.Name = WithoutControls(expected.Name);
    if (!SameBubble(expected, saved.Verariz[i])) {
      // Bubbles are counted from 1 in the message.
      return "bubble " + std::to_string(i + 1) + " changed";
    }
  }
  return std::nullopt;
}

Expected<Profile> SaveAndRead(const std::string& path) {
  if (Status saved = SaveAsEditor(path); !saved) {
    return Expected<Profile>::Failure("not saved: " + saved.error());
  }
  Expected<Profile> read = ReadProfileFile(path);
  if (!read) return Expected<Profile>::Failure("the saved file does not read: " + read.error());
  return read;
}

}  // namespace

std::optional<std::string> ProfileRoundTripFault(const FuzzWorkFolder& work,
                                                 std::string_view text) {
  const Expected<Profile> first = ReadProfileText(text, std::string(kProfileName));
  // Text the reader refuses is not a round-trip fault, and neither is a missing work folder.
  if (!first || work.root().empty()) return std::nullopt;
  // Old files are cleared so that the save sees only this input's file.
  EmptyFolder(work.folders().Profiles);
  const std::string path = work.folders().Profiles + std::string(kProfileName) + ".bsp";
  if (!WriteInputFile(path, text)) return std::nullopt;

  const Expected<Profile> second = SaveAndRead(path);
  if (!second) return "first save: " + second.error();
  if (std::optional<std::string> fault = FirstSaveFault(*first, *second)) {
    return "first save: " + *fault;
  }
  // Saving what the first save wrote must change nothing at all.
  const Expected<Profile> third = SaveAndRead(path);
  if (!third) return "second save: " + third.error();
  if (!SameProfile(*second, *third)) return "a second save changed the profile";
  return std::nullopt;
}

BilevelImage ProfileTrialPage() {
  formgen::RenderOptions options;
  // A 50 dpi page of layout 1, shifted by (3, -2), with bubbles 0, 5, 10, 15 and 20 filled; it is
  // made once per run and read with every profile.
  options.dpi = 50;
  options.filled = {0, 5, 10, 15, 20};
  options.shiftX = 3;
  options.shiftY = -2;
  const formgen::Page page = formgen::RenderForm(formgen::StandardLayout(1), options);
  return page.bitmap ? BilevelFromBitmap(page.bitmap.get()) : BilevelImage{};
}

bool TryProfileOnPage(std::string_view text, const BilevelImage& page) {
  Expected<Profile> read = ReadProfileText(text, std::string(kProfileName));
  if (!read) return false;
  // Forced active so that the single profile is considered whatever the text says.
  read->Active = true;
  ProfileSet set;
  set.profiles.push_back(std::move(*read));
  set.ProfileCount = 1;
  set.ActiveProfileCount = 1;
  const Profile& profile = set.profiles.front();
  const ReadOptions options{50};
  const PageReading reading = ReadPage(page, "page.tif", set, options);
  if (reading.Classified()) {
    (void)FormatFormResult(FormResultOf(profile, "page.tif", reading.WinnerMatch(), reading.marks));
  }
  // With no matches a default ProfileMatch is used, so ReadPageAs also runs for a profile that
  // never matched.
  const ProfileMatch match = reading.matches.empty() ? ProfileMatch{} : reading.matches.front();
  const std::vector<ReadMark> marks = ReadPageAs(page, profile, match, options);
  (void)FormatFormResult(FormResultOf(profile, "page.tif", match, marks));
  return true;
}

}  // namespace markwise::fuzz
