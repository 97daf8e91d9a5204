#include "inputs/result_reader_input.h"

#include <pugixml.hpp>

#include <string>

#include "app/review_document.h"
#include "engine/analysis/profile.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/log_sink.h"
#include "inputs/review_list_stand_ins.h"

namespace markwise::fuzz {

namespace {

// What the engine takes from a result file.
void ReadAsEngine(const std::string& path) {
  pugi::xml_document parsed;
  // The parsed document is checked only when it parses. The load below is separate, and when it
  // fails the mark states and shifts are never taken.
  if (ParseResultFile(path, parsed)) (void)CheckResultDocument(parsed);
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(path, document);
  if (!root) return;
  (void)MarkStates(*root);
  (void)MarkShifts(*root);
}

// What opening the form for review takes from it, beyond the list.
void ReadAsReview(const std::string& path) {
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(path, document);
  if (!root) return;
  (void)MarkStates(*root);
  (void)ReviewMarkShifts(*root);
  (void)ReviewDocumentText(document);
}

// An empty page image beside the result file, where the file names one.
void PutImageBeside(const std::string& path, const std::string& processOut) {
  pugi::xml_document document;
  if (!ParseResultFile(path, document)) return;
  // The root element's Image attribute; when the attribute is absent, pugixml's value() gives an
  // empty string.
  const std::string image = document.first_child().attribute("Image").value();
  // The result file's own name is skipped, since writing an empty image under it would empty the
  // file under test.
  if (IsBareFileName(image) && image != kResultFileName) WriteInputFile(processOut + image, "");
}

// The profile set the review list is filled against: two entries, with ProfileCount kept equal to
// their number.
ProfileSet ReviewProfiles() {
  ProfileSet set;
  set.profiles.resize(2);
  set.profiles[0].Name = "Answers";
  set.profiles[1].Name = "Survey";
  set.ProfileCount = 2;
  return set;
}

}  // namespace

ResultRun RunResultReaderInput(const FuzzWorkFolder& work, std::string_view text) {
  // With no work folder there is nowhere to write, so the run returns default counts with
  // listMisused false.
  if (work.root().empty()) return {};
  const std::string& processOut = work.folders().ProcessOut;
  // Emptied first, so files left by an earlier input cannot enter the listing.
  EmptyFolder(processOut);
  const std::string path = processOut + std::string(kResultFileName);
  if (!WriteInputFile(path, text)) return {};

  ReadAsEngine(path);
  ReadAsReview(path);
  PutImageBeside(path, processOut);

  const ProfileSet profiles = ReviewProfiles();
  StandInComboBox profileBox;
  StandInKeyedList reviewList;
  NullStatusBar status;
  NullLogSink log;
  bool systemTicking = false;
  const ReviewListContext context{processOut, profiles, profileBox,   reviewList,
                                  status,     log,      systemTicking};
  const ReviewListCounts counts = FillReviewList(context);
  return ResultRun{counts, reviewList.misused};
}

}  // namespace markwise::fuzz
