/*
 * Keeps the open profile's XML tree and its editable bubble list in step. A new profile gets its
 * document from StartProfileDocument and its bubble list from AppendOmrsText; an opened one is
 * read by LoadProfileDocument, and its bubbles by ReadStoredBubbles and then TakeStoredBubbles.
 * SaveProfile rebuilds the OMRs element from the live bubbles, renumbers it, rewrites the question
 * grouping against the new numbers and writes the file. Editor indices start at 1, and question
 * bubbles read from a file are shifted up by one on load to match.
 */
#include "engine/formats/current_profile.h"

#include <limits>
#include <utility>

#include "engine/formats/profile_questions.h"

namespace markwise {

namespace {

void SetActive(pugi::xml_node root, bool active) {
  pugi::xml_attribute attribute = root.attribute("Active");
  if (!attribute) attribute = root.append_attribute("Active");
  // Reuses the attribute when it is there, so saving never gives the root two Active attributes,
  // which the profile reader refuses.
  attribute.set_value(active ? "1" : "0");
}

// Every OMRs goes, not only the first child: text or a second list left in
// front of the new one by a hand edit would otherwise hide the saved bubbles
// from the next reading.
void ReplaceOmrs(pugi::xml_node root, pugi::xml_node omrs) {
  while (pugi::xml_node old = root.child("OMRs")) root.remove_child(old);
  // The copy goes in as the root's last child, after any Questions element; SaveProfile relies on
  // this when it renumbers root.last_child().
  root.append_copy(omrs);
}

// The text numbers live bubbles by their place in the editor's list, which
// has gaps where bubbles were removed; the file numbers them 1, 2, 3 ...
std::int16_t Renumber(pugi::xml_node omrs) {
  int id = 0;
  for (pugi::xml_node bubble : omrs.children()) {
    if (bubble.type() != pugi::node_element) continue;
    // Only element children are counted, so the IDs run 1..n without gaps whatever whitespace the
    // list holds.
    bubble.attribute("ID").set_value(++id);
  }
  // A count above 32767 is clamped to what BubbleCount can hold.
  return id > std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<std::int16_t>::max()
                                                       : static_cast<std::int16_t>(id);
}

// The questions with their bubbles as positions among the live bubbles, as
// the saved file numbers them; a question left without live bubbles goes.
std::vector<Question> SavedQuestions(const CurrentProfile& profile) {
  std::vector<std::size_t> position(profile.bubbles.size(), 0);
  std::size_t live = 0;
  for (std::size_t i = 1; i < profile.bubbles.size(); ++i) {
    // Positions are 0-based: live bubbles at editor indices 1, 3 and 4 (2 removed) get 0, 1 and 2,
    // the order in which FormatSavedOmrs writes them.
    if (profile.bubbles[i].InUse) position[i] = live++;
  }
  std::vector<Question> saved;
  for (const Question& question : profile.questions) {
    Question kept = question;
    kept.bubbles.clear();
    kept.labels.clear();
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      const std::size_t i = question.bubbles[k];
      // A bubble index outside 1..size-1, or one that points at a removed bubble, is dropped
      // together with its label, so bubbles and labels keep the same length.
      if (i < 1 || i >= profile.bubbles.size() || !profile.bubbles[i].InUse) continue;
      kept.bubbles.push_back(position[i]);
      kept.labels.push_back(k < question.labels.size() ? question.labels[k] : "");
    }
    if (!kept.bubbles.empty()) saved.push_back(std::move(kept));
  }
  return saved;
}

}  // namespace

pugi::xml_node ProfileElement(const CurrentProfile& profile) {
  const pugi::xml_node root = profile.document.first_child();
  return root.type() == pugi::node_element ? root : pugi::xml_node();
}

void ClearBubbles(CurrentProfile& profile) {
  profile.bubbles.assign(1, OmrBubble{});
  profile.BubbleCount = 0;
  profile.CurrentBubble = 0;
  profile.ProfileDirty = false;
  profile.questions.clear();
}

void StartProfileDocument(CurrentProfile& profile, std::int32_t dpiX, std::int32_t dpiY) {
  // reset drops the whole previous tree, so handles taken from it before this call no longer point
  // into the document.
  profile.document.reset();
  pugi::xml_node root = profile.document.append_child("Markwise");
  root.append_attribute("Profile").set_value(profile.ProfileName.c_str());
  root.append_attribute("Image").set_value(profile.SourceImagePath.c_str());
  root.append_attribute("DPI_X").set_value(dpiX);
  root.append_attribute("DPI_Y").set_value(dpiY);
  root.append_attribute("Active").set_value("1");
}

Status AppendOmrsText(CurrentProfile& profile, std::string_view omrsText) {
  pugi::xml_node root = ProfileElement(profile);
  if (!root) return Status::Failure("no profile is open");
  pugi::xml_document parsed;
  if (Status status = ParseProfileXml(omrsText, parsed); !status) {
    return Status::Failure("the bubble list does not parse: " + status.error());
  }
  const pugi::xml_node omrs = parsed.first_child();
  // The root is not touched until the text has parsed and proved to be an OMRs element; any OMRs
  // the root already holds stays in front of the new one.
  if (std::string_view(omrs.name()) != "OMRs") {
    return Status::Failure("the bubble list is not an OMRs element");
  }
  root.append_copy(omrs);
  return Status::Ok();
}

Status WriteCurrentProfile(const CurrentProfile& profile) {
  return WriteProfileDocument(profile.document, profile.ProfileFilePath);
}

Status LoadProfileDocument(CurrentProfile& profile) {
  pugi::xml_document loaded;
  if (Status status = LoadProfileXml(profile.ProfileFilePath, loaded); !status) return status;
  const Expected<ProfileContent> content = ReadProfileDocument(loaded);
  if (!content) return Status::Failure(content.error());
  profile.document = std::move(loaded);
  profile.SourceImagePath = content->Image;
  // ClearBubbles runs after the new document is in place and sets BubbleCount to 0, so Count has
  // to be set after it.
  ClearBubbles(profile);
  profile.BubbleCount = content->Count;
  // The profile store logs what the reading ignores when it loads the set.
  std::vector<std::string> notes;
  profile.questions = QuestionsOf(*content, notes);
  for (Question& question : profile.questions) {
    // QuestionsOf numbers bubbles by their 0-based place in the file; adding one makes them
    // indices into bubbles, which starts at 1.
    for (std::size_t& bubble : question.bubbles) ++bubble;
  }
  return Status::Ok();
}

bool IsProfileActive(const CurrentProfile& profile) {
  return std::string_view(ProfileElement(profile).attribute("Active").value()) == "1";
}

Expected<std::vector<StoredBubble>> ReadStoredBubbles(const CurrentProfile& profile) {
  const Expected<ProfileContent> content = ReadProfileDocument(profile.document);
  if (!content) return Expected<std::vector<StoredBubble>>::Failure(content.error());
  return content->bubbles;
}

void TakeStoredBubbles(CurrentProfile& profile, const std::vector<StoredBubble>& stored) {
  // Slot 0 stays the empty placeholder, so stored bubble k lands at index k.
  profile.bubbles.assign(1, OmrBubble{});
  profile.bubbles.reserve(stored.size() + 1);
  for (const StoredBubble& entry : stored) {
    OmrBubble bubble;
    bubble.Name = entry.Name;
    bubble.L = entry.L;
    bubble.T = entry.T;
    bubble.R = entry.R;
    bubble.B = entry.B;
    profile.bubbles.push_back(std::move(bubble));
  }
}

Status SaveProfile(CurrentProfile& profile, bool active) {
  pugi::xml_node root = ProfileElement(profile);
  if (!root) return Status::Failure("no profile is open");
  pugi::xml_document parsed;
  // The text is parsed before anything changes, so a failure here leaves the document as it was.
  if (Status status = ParseProfileXml(FormatSavedOmrs(profile.bubbles), parsed); !status) {
    return Status::Failure("the bubble list does not parse: " + status.error());
  }
  SetActive(root, active);
  ReplaceOmrs(root, parsed.first_child());
  // Must follow ReplaceOmrs: the new OMRs is the root's last child only until something else is
  // appended.
  profile.BubbleCount = Renumber(root.last_child());
  const std::vector<Question> questions = SavedQuestions(profile);
  // With no question left, every Questions element is removed rather than written out empty.
  if (questions.empty()) {
    while (pugi::xml_node old = root.child("Questions")) root.remove_child(old);
  } else {
    SetQuestions(profile.document, questions);
  }
  Status written = WriteCurrentProfile(profile);
  // The document has been changed in memory even when the write fails; only ProfileDirty shows
  // that the file lags behind.
  if (written) profile.ProfileDirty = false;
  return written;
}

}  // namespace markwise
