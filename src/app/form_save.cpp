#include "app/form_save.h"

#include <algorithm>
#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_document.h"
#include "app/review_list.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"
#include "engine/analysis/form_classification.h"

namespace markwise {

namespace {

void UpdateChecked(pugi::xml_node root, const MarkStateTable& states) {
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    const auto state = states.find(mark.attribute("Name").value());
    if (state != states.end()) mark.attribute("Checked").set_value(state->second.c_str());
  }
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// The marks as the bubble list shows them, for a form read with another
// profile than its file names. Entry keys carry the profile index, so each
// bubble finds its own entry.
void ReplaceMarks(pugi::xml_node root, const Profile& profile, const KeyedList& list) {
  root.remove_child(ResultMarks(root));
  pugi::xml_node omrs = root.append_child("OMRs");
  omrs.append_attribute("Count").set_value(std::to_string(profile.Count).c_str());
  for (std::int32_t i = 0; i < UsableBubbleCount(profile); ++i) {
    pugi::xml_node mark = omrs.append_child("OMR");
    mark.append_attribute("Name").set_value(
        profile.Verariz[static_cast<std::size_t>(i)].Name.c_str());
    const std::string key = "OMR" + std::to_string(i);
    const std::string value =
        list.FindItem(key) > 0 ? WithoutBlanks(list.SubItemText(key, 2)) : "0";
    mark.append_attribute("Checked").set_value(value.c_str());
  }
}

}  // namespace

bool SaveReviewedForm(MainWindow& window) {
  FormReview& review = window.review;
  const Profile* profile = ReviewedProfile(window);
  if (!review.root || profile == nullptr) return false;
  // The document changes only once the file holds the changes.
  pugi::xml_document saved;
  saved.reset(review.document);
  pugi::xml_node root = saved.first_child();
  const std::string oldProfile = root.attribute("Profile").value();
  const bool firstSave = std::string_view(root.attribute("Reviewed").value()) == "0";
  if (firstSave) root.attribute("Reviewed").set_value("1");
  root.attribute("Profile").set_value(profile->Name.c_str());
  if (profile->Name == oldProfile) {
    UpdateChecked(root, review.MarkStates);
  } else {
    ReplaceMarks(root, *profile, window.screen.lvwSettings);
  }
  const std::string path = window.folders.ProcessOut + window.state.ReviewFileName;
  if (const Status written = WriteFileAtomically(path, ReviewDocumentText(saved)); !written) {
    ReportReviewProblem(window, "Review: [" + window.state.ReviewFileName +
                                    "] could not be saved; the changes are still open. " +
                                    written.error());
    return false;
  }
  review.document.reset(saved);
  review.root = review.document.first_child();
  const std::string key = BaseNameOf(window.state.ReviewFileName);
  if (firstSave) TickReviewItem(window, key);
  window.state.FormDirty = false;
  window.processLog.Write("Reviewed & Saved [" + BaseNameOf(review.viewFile) + "]", true);
  ShowReviewedCount(window);
  return true;
}

}  // namespace markwise
