#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"

namespace markwise {

struct FormMark {
  std::string Name;
  Shift shift;
  bool Checked = false;
  std::optional<std::int32_t> fillTenths;  // written as Fill when known
};

// One page's outcome: the content of its result file.
struct FormResult {
  std::string profile;  // name of the profile the page was read against
  std::string image;    // file name of the page, extension included, no folder
  bool reviewed = false;
  std::int16_t confidence = 0;
  // The profile's Count, written as the OMRs Count. Recognition reads only
  // the bubbles the profile holds, so a profile whose Count exceeds its
  // bubbles yields fewer marks than Count; readers go by the OMR elements.
  std::int16_t count = 0;
  std::vector<FormMark> marks;  // one per bubble, in profile order
  std::string flags;            // the page's exceptions, written as Flags when any
  // The clockwise quarter turn (90, 180, 270) that shows the stored page
  // upright, for a page fed turned; 0 otherwise. The shifts are in the page
  // so turned.
  std::int32_t rotation = 0;
};

// The file-name part of a page name, with its extension: "in/a.tif" -> "a.tif".
// Only '/' separates folders: a backslash is part of a file name here, and a
// page named "scan\\1.tif" must not take the result of "1.tif".
std::string PageFileName(std::string_view pageName);

// The result file's name for a page: its file name without the last
// extension, plus ".xml": "scan017.tif" -> "scan017.xml". A leading dot does
// not start an extension.
std::string ResultFileName(std::string_view currentPageName);

// The result of reading a page against a profile, not yet reviewed.
FormResult FormResultOf(const Profile& profile, std::string_view pageName,
                        const ProfileMatch& match, const std::vector<ReadMark>& marks);

// "3,-2" for x 3 and y -2.
std::string ShiftText(Shift shift);
// Two signed 16-bit integers joined by a comma, nothing else.
std::optional<Shift> ParseShift(std::string_view text);

// A fill in tenths of a per cent as stored: 635 -> "63.5", 0 -> "0.0".
std::string FillText(std::int32_t fillTenths);
// Digits, optionally a dot and one digit ("63.5", "100", "7.0"); anything
// else, a sign included, is none.
std::optional<std::int32_t> ParseFill(std::string_view text);

// The result document: Markwise (Profile, Image, Reviewed, Confidence,
// Flags when not empty, and Rotation for a turned page) > OMRs (Count) > one
// empty OMR (Name, Shift, Checked, and Fill when known) per mark; no XML
// declaration, no whitespace between elements.
std::string FormatFormResult(const FormResult& result);

// Replaces the file at `path` with the result document; a crash leaves the
// old file or the new one, never a part.
Status WriteFormResult(const std::string& path, const FormResult& result);

// Reads a result file into `document`; the reason, naming the file, when it
// cannot be read or is not well-formed XML.
Status ParseResultFile(const std::string& path, pugi::xml_document& document);

// Loads a result file and returns its root element after CheckResultDocument
// (with the file's own name); the reason names the file and what is wrong.
Expected<pugi::xml_node> LoadResultDocument(const std::string& path, pugi::xml_document& document);

// True for a plain file name: not empty, not "." or "..", no '/' and no NUL.
// A result file's Image must be one, so that the review only ever moves files
// inside the working folders. A backslash is an ordinary character of a file
// name here: a page scanned as "scan\1.tif" is reviewed under that name.
bool IsBareFileName(std::string_view name);

// The one set of rules every reader of result files goes by: the first node
// is an element with Profile, Image and Reviewed of "1" or "0"; Image is a
// bare file name, neither the result file itself (`resultFileName`, when
// given) nor any file with the results' extension (accepting such a form would
// move another form's result away from its page); the root's first child
// element is OMRs; every element in OMRs has a Name, a Checked of "1" or "0"
// and, when it has a Shift at all, two whole numbers there (a file saved after
// the form was read again with another profile has marks without Shift).
Status CheckResultDocument(const pugi::xml_document& document,
                           std::string_view resultFileName = {});

// The OMRs element of a result document (empty when there is none).
pugi::xml_node ResultMarks(pugi::xml_node root);

// The root's Rotation: 90, 180 or 270; 0 when it is absent or anything else,
// which shows the page as it is stored.
std::int32_t ResultRotation(pugi::xml_node root);

// Bubble names compare without regard to the case of ASCII letters.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using MarkStateTable = std::map<std::string, std::string, NameLess>;
using MarkShiftTable = std::map<std::string, Shift, NameLess>;

// Checked text by bubble name, from the OMR elements in document order; of two
// equal names the first counts.
MarkStateTable MarkStates(pugi::xml_node root);
// Shift by bubble name, same rules; a Shift that does not parse is left out.
MarkShiftTable MarkShifts(pugi::xml_node root);

}  // namespace markwise
