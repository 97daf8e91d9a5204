#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/analysis/detected_bubble.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/profile.h"

namespace markwise {

// A profile file (Profiles/{name}.bsp) is a small XML document without a
// declaration:
//   <Markwise Profile=".." Image=".." DPI_X=".." DPI_Y=".." Active="1">
//     <OMRs Count="n"><OMR ID="1" L=".." T=".." R=".." B="0" Name=".."/>...</OMRs>
//   </Markwise>
// A profile that groups its bubbles into questions gives each grouped OMR
// Question and Label attributes and lists the questions after OMRs:
//     <Questions><Question Name="Q1" Kind="one|many|digit" Field=".."/>...</Questions>
// An older copy that rewrites the OMRs drops the attributes and so loses the
// grouping, but can never attach a label to another bubble.
// written in one line. The readers below accept any layout (whitespace,
// comments and processing instructions are skipped; any child element of
// OMRs is a bubble) and refuse, with a reason for the log, a file they cannot
// make sense of: not well-formed, a missing attribute, a number that is not
// one or does not fit, text among the bubbles, or a Count that is negative or
// above the number of bubbles listed, since recognition walks Count bubbles.

// One bubble as listed in a profile file.
struct StoredBubble {
  std::int16_t ID = 0;  // the bubble's 1-based position in the list
  std::string Name;     // empty when the file gives none
  std::int16_t L = 0;
  std::int16_t T = 0;
  std::int16_t R = 0;
  std::int16_t B = 0;
  std::string Question;  // the question it belongs to; empty for none
  std::string Label;     // its label within the question

  friend bool operator==(const StoredBubble&, const StoredBubble&) = default;
};

// One entry of the Questions element.
struct StoredQuestion {
  std::string Name;
  std::string Kind;
  std::string Field;

  friend bool operator==(const StoredQuestion&, const StoredQuestion&) = default;
};

// What a readable profile document holds.
struct ProfileContent {
  std::string Image;
  std::optional<std::string> Active;  // the attribute's text; none when missing
  std::int32_t DPI_X = 0;
  std::int32_t DPI_Y = 0;
  std::int16_t Count = 0;  // never negative, never above bubbles.size()
  std::vector<StoredBubble> bubbles;
  std::vector<StoredQuestion> questions;  // the Questions element after OMRs, when there is one
};

// The questions of a profile from its stored bubbles and question list: a
// question listed with a kind other than one, many or digit, a second question
// of the same name, and a bubble naming a question that is not listed are
// ignored, each with a line in `notes`. Bubbles join their question in list
// order.
std::vector<Question> QuestionsOf(const ProfileContent& content, std::vector<std::string>& notes);

// The OMRs text of a newly detected profile, bubbles numbered from 1 in the
// given order and named "Un-named-{ID}"; each detected row counted from the
// bottom becomes a row counted from the top (imageHeight - 1 - y).
std::string FormatNewOmrs(const std::vector<DetectedBubble>& sorted, std::int32_t imageHeight);

// The OMRs text of a profile being saved: `bubbles` is indexed from 1 (entry
// 0 is ignored); every entry with InUse is written with ID = its index, and
// Count is the number written. The text starts with an extra CR LF.
std::string FormatSavedOmrs(const std::vector<OmrBubble>& bubbles);

// Text of an attribute value as written between double quotes: the five XML
// reserved characters and tab, LF and CR as references; other control
// characters, which XML cannot carry at all, are left out.
std::string EscapeAttribute(std::string_view text);

// Parses profile text, or loads a profile file, into `document`. A failure
// (no such file, a folder, not well-formed, no root, more than one root)
// gives the reason; `document` is then unspecified.
Status ParseProfileXml(std::string_view text, pugi::xml_document& document);
Status LoadProfileXml(const std::string& path, pugi::xml_document& document);

// Applies the reading rules to a parsed document. The one thing left to the
// caller is how Active is understood: the editor ticks its box for exactly
// "1", processing needs a number.
Expected<ProfileContent> ReadProfileDocument(const pugi::xml_document& document);

// The document as it goes to disk: no declaration, no indentation, UTF-8.
std::string ProfileDocumentText(const pugi::xml_document& document);

// Replaces the file at `path` with the document as a whole or not at all.
Status WriteProfileDocument(const pugi::xml_document& document, const std::string& path);

// A profile loaded for processing and review: Name is the file name without
// folder and extension, never the file's own Profile attribute; Active is
// set when the attribute reads as the number 1; RingLength is filled in.
Expected<Profile> ReadProfileFile(const std::string& path);
Expected<Profile> ReadProfileText(std::string_view text, std::string name);

// The profile name belonging to a profile file path.
std::string ProfileNameOfPath(const std::string& path);

}  // namespace markwise
