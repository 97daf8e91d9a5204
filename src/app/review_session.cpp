/*
 * Keeps the result of the form under review as its pugixml document and as parsed root values and
 * marks, plus a per-bubble table of which mark each profile bubble shows. Load and Take parse
 * through TakeDocument, Show or ShowInOrder fill the table, and Toggle flips a mark and sets the
 * window's shared dirty flag. Save builds a changed copy of the document, writes it, and only then
 * parses the copy back, so a failed write leaves the session untouched. The table holds indices
 * into marks_, so it is cleared or remapped whenever marks_ is rebuilt.
 */
#include "app/review_session.h"

#include <algorithm>
#include <utility>

#include "app/review_document.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/numeric.h"
#include "engine/formats/result_rethreshold.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/settings.h"

namespace markwise {

namespace {

// Flags as an attribute of the root only when there are any.
void SetFlags(pugi::xml_node root, const std::string& flags) {
  // An empty value removes the attribute rather than leaving an empty one.
  if (flags.empty()) {
    root.remove_attribute("Flags");
    return;
  }
  pugi::xml_attribute attribute = root.attribute("Flags");
  if (!attribute) attribute = root.append_attribute("Flags");
  attribute.set_value(flags.c_str());
}

// Equality comes from NameLess: two names match when neither orders before the other.
bool SameName(std::string_view a, std::string_view b) {
  const NameLess less;
  return !less(a, b) && !less(b, a);
}

ReviewMark MarkOf(pugi::xml_node mark) {
  const pugi::xml_attribute shift = mark.attribute("Shift");
  const pugi::xml_attribute fill = mark.attribute("Fill");
  // Only a Checked of exactly "1" counts as checked, and a Shift that does not parse falls back to
  // (0, 0).
  return {mark.attribute("Name").value(),
          std::string_view(mark.attribute("Checked").value()) == "1",
          shift ? ParseShift(shift.value()).value_or(Shift{}) : Shift{},
          fill ? ParseFill(fill.value()) : std::nullopt};
}

template <typename Visit>
void ForEachMarkElement(pugi::xml_node root, Visit visit) {
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    // Only element children count, so comments and text between marks never shift the indices that
    // SavedDocument's counter relies on.
    if (mark.type() == pugi::node_element) visit(mark);
  }
}

}  // namespace

void ReviewSession::Load(pugi::xml_document document, std::string resultPath) {
  resultPath_ = std::move(resultPath);
  TakeDocument(std::move(document));
  // The old table points into the marks just replaced, so no bubble shows anything until Show or
  // ShowInOrder runs again.
  shownMark_.clear();
  loaded_ = true;
  dirty_ = false;
}

void ReviewSession::Take(const FormResult& result, std::string resultPath) {
  pugi::xml_document document;
  // The new result is formatted to text and parsed back, so it goes through the same path as a
  // file read from disk.
  document.load_string(FormatFormResult(result).c_str());
  Load(std::move(document), std::move(resultPath));
}

void ReviewSession::Close() {
  document_.reset();
  resultPath_.clear();
  profileName_.clear();
  image_.clear();
  reviewed_ = false;
  confidence_ = 0;
  rotation_ = 0;
  marks_.clear();
  shownMark_.clear();
  loaded_ = false;
  dirty_ = false;
}

std::string ReviewSession::ImagePath() const {
  const std::size_t slash = resultPath_.rfind('/');
  // With no slash the image path is Image alone; "scans/a.xml" with Image "a.tif" gives
  // "scans/a.tif".
  const std::string folder = slash == std::string::npos ? "" : resultPath_.substr(0, slash + 1);
  return folder + image_;
}

const ReviewMark* ReviewSession::Named(std::string_view name) const {
  const std::int32_t index = MarkIndexOf(name);
  return index < 0 ? nullptr : &marks_[static_cast<std::size_t>(index)];
}

bool ReviewSession::Show(std::int32_t k, std::string_view name) {
  if (k < 0) return false;
  const auto bubble = static_cast<std::size_t>(k);
  // Grows with -1, so skipped bubbles show nothing: Show(5, ...) on an empty table leaves bubbles
  // 0 to 4 at -1.
  if (shownMark_.size() <= bubble) shownMark_.resize(bubble + 1, -1);
  shownMark_[bubble] = MarkIndexOf(name);
  // A name not found still overwrites the slot with -1, clearing what bubble k showed before.
  return shownMark_[bubble] >= 0;
}

void ReviewSession::ShowInOrder() {
  // Bubbles beyond the mark count are dropped from the table.
  shownMark_.resize(marks_.size());
  for (std::size_t k = 0; k < marks_.size(); ++k) shownMark_[k] = static_cast<std::int32_t>(k);
}

const ReviewMark* ReviewSession::ShownAt(std::int32_t k) const {
  if (k < 0 || static_cast<std::size_t>(k) >= shownMark_.size()) return nullptr;
  const std::int32_t index = shownMark_[static_cast<std::size_t>(k)];
  return index < 0 ? nullptr : &marks_[static_cast<std::size_t>(index)];
}

std::vector<std::int32_t> ReviewSession::BubblesShowingMarkOf(std::int32_t k) const {
  std::vector<std::int32_t> bubbles;
  if (ShownAt(k) == nullptr) return bubbles;
  const std::int32_t index = shownMark_[static_cast<std::size_t>(k)];
  for (std::size_t j = 0; j < shownMark_.size(); ++j) {
    if (shownMark_[j] == index) bubbles.push_back(static_cast<std::int32_t>(j));
  }
  return bubbles;
}

std::int32_t ReviewSession::ShownCount() const {
  return static_cast<std::int32_t>(
      std::count_if(shownMark_.begin(), shownMark_.end(), [](std::int32_t i) { return i >= 0; }));
}

std::int32_t ReviewSession::CheckedCount() const {
  std::int32_t count = 0;
  for (std::int32_t index : shownMark_) {
    if (index >= 0 && marks_[static_cast<std::size_t>(index)].checked) ++count;
  }
  return count;
}

bool ReviewSession::Toggle(std::int32_t k) {
  if (ShownAt(k) == nullptr) return false;
  // Bubbles sharing the mark share the flip, since they all hold the same index.
  ReviewMark& mark = marks_[static_cast<std::size_t>(shownMark_[static_cast<std::size_t>(k)])];
  mark.checked = !mark.checked;
  dirty_ = true;
  return true;
}

Status ReviewSession::Save(const Profile& profile, std::int16_t fillThreshold,
                           std::int16_t unsureBand) {
  if (!loaded_) return Status::Failure("no form is open.");
  pugi::xml_document saved = SavedDocument(profile, fillThreshold, unsureBand);
  // Written before anything in the session changes.
  if (Status written = WriteFileAtomically(resultPath_, ReviewDocumentText(saved)); !written) {
    return written;
  }
  // Compared before TakeDocument replaces profileName_.
  const bool remarked = profile.Name != profileName_;
  TakeDocument(std::move(saved));
  // The new marks follow the profile's bubbles, so each bubble keeps showing
  // the value it showed.
  if (remarked) {
    for (std::size_t k = 0; k < shownMark_.size(); ++k) {
      // New marks are in bubble order, so bubble k keeps showing if it showed a mark and the new
      // list reaches k; with 3 new marks, bubble 4 gets -1.
      shownMark_[k] = shownMark_[k] >= 0 && k < marks_.size() ? static_cast<std::int32_t>(k) : -1;
    }
  }
  dirty_ = false;
  return Status::Ok();
}

void ReviewSession::TakeDocument(pugi::xml_document document) {
  document_ = std::move(document);
  const pugi::xml_node root = document_.first_child();
  profileName_ = root.attribute("Profile").value();
  image_ = root.attribute("Image").value();
  reviewed_ = std::string_view(root.attribute("Reviewed").value()) == "1";
  // Only the attribute's leading number counts, rounded to 16 bits.
  confidence_ = RoundToInt16(LeadingNumber(root.attribute("Confidence").value()));
  rotation_ = ResultRotation(root);
  marks_.clear();
  ForEachMarkElement(root, [this](pugi::xml_node mark) { marks_.push_back(MarkOf(mark)); });
}

std::int32_t ReviewSession::MarkIndexOf(std::string_view name) const {
  const auto found = std::find_if(marks_.begin(), marks_.end(), [name](const ReviewMark& mark) {
    return SameName(mark.name, name);
  });
  return found == marks_.end() ? -1 : static_cast<std::int32_t>(found - marks_.begin());
}

pugi::xml_document ReviewSession::SavedDocument(const Profile& profile, std::int16_t fillThreshold,
                                                std::int16_t unsureBand) const {
  pugi::xml_document saved;
  // A copy, so document_ stays as read until the write succeeds.
  saved.reset(document_);
  pugi::xml_node root = saved.first_child();
  root.attribute("Reviewed").set_value("1");
  root.attribute("Profile").set_value(profile.Name.c_str());
  if (profile.Name != profileName_) {
    ReplaceMarks(root, profile);
  } else {
    // Mark i is the OMRs element's element i: both come from the same document.
    std::size_t i = 0;
    ForEachMarkElement(root, [this, &i](pugi::xml_node mark) {
      // Marks are visited in the order TakeDocument read them, so marks_[i] is this element's
      // mark.
      mark.attribute("Checked").set_value(marks_[i++].checked ? "1" : "0");
    });
  }
  // Flags are decided after the Checked values are final.
  SetFlags(root, DocumentFlags(root, profile, fillThreshold, unsureBand));
  return saved;
}

// The old OMRs element's own attributes stay; its marks belong to the other
// profile's bubbles and go.
void ReviewSession::ReplaceMarks(pugi::xml_node root, const Profile& profile) const {
  const pugi::xml_node old = ResultMarks(root);
  // Inserted in front of the old element so the new one takes its place among the root's children.
  pugi::xml_node omrs = root.insert_child_before("OMRs", old);
  for (pugi::xml_attribute attribute : old.attributes()) omrs.append_copy(attribute);
  pugi::xml_attribute count = omrs.attribute("Count");
  if (!count) count = omrs.append_attribute("Count");
  // The copied Count gives way to the profile's.
  count.set_value(std::to_string(profile.Count).c_str());
  for (std::int32_t k = 0; k < UsableBubbleCount(profile); ++k) {
    pugi::xml_node mark = omrs.append_child("OMR");
    mark.append_attribute("Name").set_value(
        profile.Verariz[static_cast<std::size_t>(k)].Name.c_str());
    // The table still maps the old marks here, because the session changes only after the write.
    const ReviewMark* shown = ShownAt(k);
    mark.append_attribute("Checked").set_value(shown != nullptr && shown->checked ? "1" : "0");
  }
  // Removed last, once its attributes have been copied.
  root.remove_child(old);
}

}  // namespace markwise
