#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/profile.h"
#include "engine/formats/form_result.h"
#include "engine/storage/settings.h"

namespace markwise {

// One mark of the form under review, as its result gives it.
struct ReviewMark {
  std::string name;
  bool checked = false;
  Shift shift;                             // (0, 0) for a mark the file gives no Shift
  std::optional<std::int32_t> fillTenths;  // the result's Fill; none in older results
};

// The result of the form open in review. The bubble list and the page view
// only show it: a toggle changes the session first, and the save writes the
// result file from it. The file's document is kept as it was read, so that a
// save keeps whatever the file holds beyond what the session models - other
// attributes and elements, a Shift left out - for the programs, older and
// newer, that read the same files.
//
// Its flag of unsaved corrections is the window's FormDirty, which the
// prompts about unsaved work read and clear: a toggle sets it, and loading,
// saving and closing clear it.
class ReviewSession {
 public:
  explicit ReviewSession(bool& dirty) : dirty_(dirty) {}
  ReviewSession(const ReviewSession&) = delete;
  ReviewSession& operator=(const ReviewSession&) = delete;

  // Takes over a result document that passed CheckResultDocument, read from
  // resultPath: its marks in document order, none shown yet.
  void Load(pugi::xml_document document, std::string resultPath);
  // The same for a result just written to resultPath.
  void Take(const FormResult& result, std::string resultPath);
  // Nothing is loaded any more.
  void Close();

  bool Loaded() const { return loaded_; }
  bool Dirty() const { return dirty_; }
  const std::string& ResultPath() const { return resultPath_; }
  // The page beside the result file: the file's folder and its Image.
  std::string ImagePath() const;
  const std::string& Image() const { return image_; }
  const std::string& ProfileName() const { return profileName_; }
  bool Reviewed() const { return reviewed_; }
  std::int16_t Confidence() const { return confidence_; }
  // The clockwise quarter turn that shows the page upright; its shifts are
  // in the page so turned (0 for a page read as stored).
  std::int32_t Rotation() const { return rotation_; }
  const std::vector<ReviewMark>& Marks() const { return marks_; }
  // The result document's root as read or last saved (fills, flags, check).
  pugi::xml_node Root() const { return document_.first_child(); }

  // The first mark named `name`, ASCII case aside; null when there is none.
  const ReviewMark* Named(std::string_view name) const;

  // Bubble k of the profile shown shows the first mark named `name`; false,
  // and bubble k shows nothing, when there is none.
  bool Show(std::int32_t k, std::string_view name);
  // Bubble k shows mark k, for every mark: a reading's marks follow the
  // profile's bubbles.
  void ShowInOrder();
  // The mark bubble k shows; null when it shows none.
  const ReviewMark* ShownAt(std::int32_t k) const;
  // Bubble k and every other bubble of the same name: those that show the
  // mark bubble k shows, in bubble order. Empty when bubble k shows none.
  std::vector<std::int32_t> BubblesShowingMarkOf(std::int32_t k) const;
  // The bubbles that show a mark, and of them those whose mark is checked.
  std::int32_t ShownCount() const;
  std::int32_t CheckedCount() const;

  // Flips the mark bubble k shows, leaving an unsaved correction; false when
  // bubble k shows none.
  bool Toggle(std::int32_t k);

  // Writes the result file for the form shown with `profile`: the document as
  // read, with Reviewed "1", Profile the profile's name and every mark's
  // Checked from the session. Marks read with another profile give way to a
  // new OMRs element in the old one's place, one OMR (Name, Checked) per
  // bubble of `profile` with the Checked of the mark that bubble shows ("0"
  // for none), and the bubbles show those marks from then on. Once written
  // the session holds what the file holds and nothing is unsaved; a write
  // that fails changes nothing.
  // The page's Flags are decided again from the saved marks against the
  // fill threshold and unsure band given; a reviewed page is never unsure.
  Status Save(const Profile& profile, std::int16_t fillThreshold = kDefaultFillThreshold,
              std::int16_t unsureBand = kDefaultUnsureBand);

 private:
  void TakeDocument(pugi::xml_document document);
  std::int32_t MarkIndexOf(std::string_view name) const;
  pugi::xml_document SavedDocument(const Profile& profile, std::int16_t fillThreshold,
                                   std::int16_t unsureBand) const;
  void ReplaceMarks(pugi::xml_node root, const Profile& profile) const;

  bool& dirty_;
  bool loaded_ = false;
  pugi::xml_document document_;  // the result file as read or last saved
  std::string resultPath_;
  std::string profileName_;
  std::string image_;
  bool reviewed_ = false;
  std::int16_t confidence_ = 0;
  std::int32_t rotation_ = 0;
  std::vector<ReviewMark> marks_;        // the OMRs element's elements, in order
  std::vector<std::int32_t> shownMark_;  // by bubble: index into marks_, -1 for none
};

}  // namespace markwise
