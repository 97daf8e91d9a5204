#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/analysis/expected.h"
#include "engine/analysis/profile.h"
#include "engine/formats/profile_file.h"

namespace markwise {

// The profile open in the main window: its file's XML tree, kept while it is
// open and rewritten on save, and the bubbles being edited.
struct CurrentProfile {
  pugi::xml_document document;  // its first node is the profile element
  std::string ProfileFilePath;
  std::string ProfileName;      // the file name without folder and extension
  std::string SourceImagePath;  // the image shown for the profile
  std::vector<OmrBubble> bubbles = std::vector<OmrBubble>(1);  // from index 1; 0 holds none
  std::int16_t BubbleCount = 0;                                // live bubbles (InUse)
  std::int16_t CurrentBubble = 0;                              // selected in the editor
  bool ProfileDirty = false;
  // The grouping being edited; each question's bubbles are indices of
  // `bubbles` (from 1). Bubbles no longer InUse are left out when saving.
  std::vector<Question> questions;
};

// The profile element, or an empty handle when no document is open.
pugi::xml_node ProfileElement(const CurrentProfile& profile);

// Empties the bubble list: no bubbles, none selected, no questions, nothing
// unsaved.
void ClearBubbles(CurrentProfile& profile);

// Starts the document of a new profile: root Markwise with Profile =
// ProfileName, Image = SourceImagePath, DPI_X, DPI_Y and Active = "1".
void StartProfileDocument(CurrentProfile& profile, std::int32_t dpiX, std::int32_t dpiY);

// Parses an OMRs text (from FormatNewOmrs) and appends its element to the
// profile element. The document is unchanged when the text does not parse.
Status AppendOmrsText(CurrentProfile& profile, std::string_view omrsText);

// Writes the document to ProfileFilePath, replacing the file whole or not at
// all.
Status WriteCurrentProfile(const CurrentProfile& profile);

// Opens the profile file at ProfileFilePath: on success the document is
// replaced, SourceImagePath is its Image, BubbleCount its Count, the bubble
// list is empty (ReadStoredBubbles fills it), the questions are the file's
// (for bubble k the k-th stored) and nothing is unsaved. A file that cannot be read
// leaves the profile as it was and gives the reason.
Status LoadProfileDocument(CurrentProfile& profile);

// The Active box of an open profile: ticked for exactly the text "1".
bool IsProfileActive(const CurrentProfile& profile);

// The bubbles of the open document's OMRs element, in document order, with
// ID = their 1-based position.
Expected<std::vector<StoredBubble>> ReadStoredBubbles(const CurrentProfile& profile);

// Makes bubble k of the profile the k-th stored bubble (from 1), live.
void TakeStoredBubbles(CurrentProfile& profile, const std::vector<StoredBubble>& stored);

// Writes the open profile: Active from `active`, a new OMRs element from the
// live bubbles (renumbered 1, 2, 3 ...) in place of the old one, the
// questions' Question and Label attributes on them and a Questions element
// after it (none when no question has a live bubble), the file replaced whole. Profile, Image,
// DPI_X and DPI_Y stay as they are. Sets BubbleCount to the number of bubbles written, and clears
// ProfileDirty once the file is written; a failed write leaves the old file and ProfileDirty.
Status SaveProfile(CurrentProfile& profile, bool active);

}  // namespace markwise
