#include "engine/pipeline/process_run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "decode/image_decoding.h"
#include "engine/formats/result_marks.h"
#include "engine/pipeline/document_splitting.h"
#include "engine/pipeline/process_run_grouping.h"
#include "engine/storage/durable_group.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/group_flush.h"
#include "engine/storage/leftover_files.h"
#include "engine/storage/pending_files.h"
#include "engine/storage/safe_names.h"

namespace markwise {

namespace {

std::int64_t SteadySeconds() {
  using std::chrono::duration_cast;
  return duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ImageTag(const std::string& page) {
  return "Image [" + page + "] ";
}

// The two pages to be read next, so the decoder can work ahead: those of
// `pages` first, then the folder's.
std::vector<std::string> Upcoming(std::vector<std::string> pages, const PendingFiles& pending) {
  constexpr std::size_t kAhead = 2;
  if (pages.size() > kAhead) pages.resize(kAhead);
  for (std::size_t skip = 0; pages.size() < kAhead; ++skip) {
    const std::optional<std::string> next = pending.Peek(skip);
    if (!next) break;
    pages.push_back(*next);
  }
  return pages;
}

// A page read and waiting for its group to be made durable, with what the
// log and the observer are told of it once that is done.
struct HeldPage {
  std::string name;
  // Its name in ProcessOut: its own, unless a different page has that name.
  std::string outName;
  bool replaces = false;           // the same page, read again, is in ProcessOut
  std::vector<std::string> lines;  // its log lines so far, in order
  // Its result, when written: its number in the group, path and content.
  std::optional<std::size_t> resultFile;
  std::string resultPath;
  FormResult result;
  bool readAgain = false;  // its result could not be written: it stays in ProcessIn
};

// A group whose results are being made durable while the next pages are read.
struct GroupInFlight {
  GroupInFlight(std::unique_ptr<DurableGroup> files, std::vector<HeldPage> taken)
      : flush(std::move(files)), pages(std::move(taken)) {}
  GroupFlush flush;
  std::vector<HeldPage> pages;
};

// One run's state: where it reads and writes, what it tells, what it counted.
// A page's result costs a flush of the file and one of its folder, so pages
// are taken in groups: their results are written, flushed together, and only
// then are the pages moved and their lines logged. A group is flushed while
// the next one's pages are read, and finished (moved, logged) before the next
// one is flushed, so the log keeps the order the pages were taken in. Nothing
// a group has done is lost by a kill, only held back: a page leaves ProcessIn
// only once its result is on the disk.
class Run {
 public:
  Run(const WorkFolders& folders, const ProfileSet& profiles, const RunOptions& options,
      const FlushGrouping& grouping, LogSink& log, RunObserver& observer)
      : folders_(folders),
        profiles_(profiles),
        options_(options),
        log_(log),
        observer_(observer),
        grouping_(grouping),
        group_(std::make_unique<DurableGroup>(grouping)) {}

  RunSummary Go();

 private:
  void Log(std::string_view line) { log_.Write(line, true); }
  // A line about the page at hand, logged with its group.
  void Hold(std::string line) { held_.back().lines.push_back(std::move(line)); }
  void RemoveLeftovers();
  void ReportLinks();
  std::optional<std::string> Rename(const std::string& name, PendingFiles& pending);
  void ChooseOutName(HeldPage& page);
  std::vector<std::string> StaleResults(std::vector<HeldPage>& pages,
                                        std::vector<HeldPage*>& owners);
  void RemoveStaleResults(GroupInFlight& group);
  std::string WorkThroughProcessIn();
  void ProcessPage(const std::string& name, const std::vector<std::string>& upcoming,
                   const std::optional<PageError>& refusal = std::nullopt);
  bool TakePage(const std::string& name, const std::vector<std::string>& upcoming,
                const std::optional<PageError>& refusal = std::nullopt);
  std::optional<bool> TakeDocument(const std::string& name, PendingFiles& pending);
  bool TakePagesOf(const std::vector<std::string>& pages, PendingFiles& pending);
  Status MoveDocument(const std::string& name);
  void Recognise(const std::string& name, const std::vector<std::string>& upcoming);
  void Record(const Page& page, const PageReading& reading);
  void SendGroup();
  void Settle();
  void FinishGroup();
  void Leave(const std::string& name, const std::string& line);

  const WorkFolders& folders_;
  const ProfileSet& profiles_;
  const RunOptions& options_;
  LogSink& log_;
  RunObserver& observer_;
  const FlushGrouping& grouping_;
  std::unique_ptr<DurableGroup> group_;
  std::vector<HeldPage> held_;  // the group's pages, in the order taken
  std::optional<GroupInFlight> inFlight_;
  // Names in ProcessOut the pages of both groups will take.
  std::set<std::string> promised_;
  RunSummary summary_;
  int total_ = 0;
  bool stopped_ = false;
  std::string lastSingle_;  // the page `single` ended the run after
};

// A document's pages together may hold this many times the pixels one page may.
constexpr std::uint64_t kDocumentPixelPages = 50;

// A run killed while it wrote a result leaves its unfinished copy behind.
// No listing takes it for a page or a result, but each kill would add one.
void Run::RemoveLeftovers() {
  // A split cut short leaves its unfinished page file in ProcessIn.
  const int removed =
      RemoveLeftoverTempFiles(folders_.ProcessOut) + RemoveLeftoverTempFiles(folders_.ProcessIn);
  if (removed > 0) {
    Log("Removed " + std::to_string(removed) +
        " unfinished temporary files left by an interrupted run");
  }
}

// A link among the pages is left alone, whatever it points at.
void Run::ReportLinks() {
  for (const std::string& link : ListLinks(folders_.ProcessIn)) {
    Log(link + ": a link, not a page; left in ProcessIn");
  }
}

// A name that is not text (bytes that are not UTF-8, control characters)
// would make a result no strict reader takes and could forge log lines: the
// page is renamed first. None when it could not be, with the reason logged.
std::optional<std::string> Run::Rename(const std::string& name, PendingFiles& pending) {
  const std::optional<std::string> safe = SafeFileName(name);
  if (!safe) return name;
  const std::string renamed = FreeNameIn(folders_.ProcessIn, *safe);
  const Status moved =
      MoveFile(folders_.ProcessIn + name, folders_.ProcessIn + renamed, ExistingTarget::Keep);
  if (!moved) {
    Log(name + ": not renamed, left in ProcessIn: " + moved.error());
    summary_.notMoved.push_back(name);
    return std::nullopt;
  }
  Log(name + ": renamed to " + renamed);
  pending.HandedOut(renamed);
  return renamed;
}

// A page never replaces a different page in ProcessOut (a scanner that starts
// its numbering again): unless the two are the same bytes, the newcomer takes
// a free name, and its result follows that name.
void Run::ChooseOutName(HeldPage& page) {
  // The page of this name in the group on its way is in ProcessOut first.
  if (inFlight_ && promised_.contains(page.name)) Settle();
  page.outName = page.name;
  const std::string there = folders_.ProcessOut + page.name;
  if (!promised_.contains(page.name) && PathTaken(there)) {
    if (SameFileContent(folders_.ProcessIn + page.name, there)) {
      page.replaces = true;
    } else {
      page.outName = FreeNameIn(folders_.ProcessOut, page.name, promised_);
      page.lines.push_back(page.name + ": ProcessOut holds another page of this name; kept as " +
                           page.outName);
    }
  } else if (promised_.contains(page.name)) {
    page.outName = FreeNameIn(folders_.ProcessOut, page.name, promised_);
  }
  promised_.insert(page.outName);
}

// The results in ProcessOut of pages about to be replaced by the same page
// that got no result this time: such a page must not lie beside a reading it
// no longer has.
std::vector<std::string> Run::StaleResults(std::vector<HeldPage>& pages,
                                           std::vector<HeldPage*>& owners) {
  std::vector<std::string> stale;
  for (HeldPage& page : pages) {
    if (!page.replaces || page.readAgain || page.resultFile) continue;
    const std::string path = folders_.ProcessOut + ResultFileName(page.outName);
    pugi::xml_document document;
    if (!ParseResultFile(path, document)) continue;
    // A result of another page that only shares the name's stem stays.
    if (std::string_view(document.first_child().attribute("Image").value()) != page.outName) {
      continue;
    }
    stale.push_back(path);
    owners.push_back(&page);
  }
  return stale;
}

void Run::RemoveStaleResults(GroupInFlight& group) {
  std::vector<HeldPage*> owners;
  const std::vector<std::string> stale = StaleResults(group.pages, owners);
  if (stale.empty()) return;
  const std::vector<Status> removed = group.flush.Group().Remove(stale);
  for (std::size_t i = 0; i < stale.size(); ++i) {
    HeldPage& page = *owners[i];
    if (removed[i]) {
      page.lines.push_back(ImageTag(page.name) + "the result of its earlier reading removed: " +
                           ResultFileName(page.outName));
      continue;
    }
    page.lines.push_back(ImageTag(page.name) +
                         "its earlier result could not be removed: " + removed[i].error());
    page.readAgain = true;
  }
}

void Run::Leave(const std::string& name, const std::string& line) {
  Log(line);
  summary_.notMoved.push_back(name);
  observer_.PageLeft(name, line);
}

// The result file for the winner, written beside its place and put there
// with the group; when it cannot be written, the reason waits for the log.
void Run::Record(const Page& page, const PageReading& reading) {
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  HeldPage& held = held_.back();
  const Profile& profile = profiles_.profiles[winner];
  held.result = FormResultOf(profile, held.outName, reading.WinnerMatch(), reading.marks);
  held.result.rotation = reading.rotation;
  held.result.check = ResultCheckOf(reading);
  held.result.flags =
      ResultFlags(held.result, profile,
                  {options_.fillThreshold, options_.unsureBand, false, reading.FitFailed()});
  held.resultPath = folders_.ProcessOut + ResultFileName(held.outName);
  const Expected<std::size_t> written =
      group_->Write(held.resultPath, FormatFormResult(held.result));
  if (!written) {
    Hold(ImageTag(page.name) + "result not written: " + written.error());
    held.readAgain = true;
    return;
  }
  held.resultFile = *written;
}

// Loads, classifies and reads the page; the pages after it, when there are
// any, are decoded meanwhile.
void Run::Recognise(const std::string& name, const std::vector<std::string>& upcoming) {
  LoadOptions load;
  load.name = name;
  load.links = FileLinks::Refuse;
  load.threshold = options_.threshold;
  if (!upcoming.empty()) load.nextFile = folders_.ProcessIn + upcoming[0];
  if (upcoming.size() > 1) load.afterNextFile = folders_.ProcessIn + upcoming[1];
  Expected<Page, PageError> page = LoadPage(folders_.ProcessIn + name, load);
  if (!page) {
    Hold(page.error().LogLine(name));
    // A blank page (the back of a duplex scan) is moved on like an
    // unclassified one.
    if (page.error().kind == PageErrorKind::Blank) {
      ++summary_.unclassified;
    } else {
      summary_.refused.push_back(name);
    }
    observer_.PageRefused(name, page.error());
    return;
  }
  observer_.PageLoaded(*page);
  const PageReading reading =
      ReadPage(page->image, name, profiles_, ReadOptions{options_.fillThreshold});
  Hold(reading.classification.verdict);
  if (!reading.placement.empty()) Hold(reading.placement);
  for (const std::string& note : reading.notes) Hold(note);
  const Profile* winner =
      reading.Classified()
          ? &profiles_.profiles[static_cast<std::size_t>(reading.classification.winner)]
          : nullptr;
  observer_.PageRead(*page, reading, winner);
  if (winner == nullptr) {
    ++summary_.unclassified;
    return;
  }
  Record(*page, reading);
}

void Run::ProcessPage(const std::string& name, const std::vector<std::string>& upcoming,
                      const std::optional<PageError>& refusal) {
  observer_.PageStarted(name, summary_.filesDone, total_);
  group_->Join();
  held_.emplace_back().name = name;
  ChooseOutName(held_.back());
  if (!refusal) {
    Recognise(name, upcoming);
    return;
  }
  Hold(refusal->LogLine(name));
  summary_.refused.push_back(name);
  observer_.PageRefused(name, *refusal);
}

// One page through, refused already when `refusal` says why; true when the
// run ends after it (`single`).
bool Run::TakePage(const std::string& name, const std::vector<std::string>& upcoming,
                   const std::optional<PageError>& refusal) {
  ProcessPage(name, options_.single ? std::vector<std::string>{} : upcoming, refusal);
  ++summary_.filesDone;
  // Pages dropped in during the run are taken too; the total keeps up.
  total_ = std::max(total_, summary_.filesDone);
  observer_.Progress(summary_.filesDone, total_);
  if (options_.single) {
    FinishGroup();
    lastSingle_ = name;
    return true;
  }
  if (group_->Due()) {
    SendGroup();
  } else if (inFlight_ && inFlight_->flush.Done()) {
    Settle();  // its pages move on as soon as they can
  }
  return false;
}

// The document, once its pages are on the disk, goes to ProcessOut as a
// page would, never over a different file.
Status Run::MoveDocument(const std::string& name) {
  HeldPage document;
  document.name = name;
  ChooseOutName(document);
  for (const std::string& line : document.lines) Log(line);
  DurableGroup moves(grouping_);
  return moves.Move({{folders_.ProcessIn + name, folders_.ProcessOut + document.outName}}).front();
}

// A multi-page TIFF or a PDF is split at its turn into page files in
// ProcessIn, which are read next, one by one. None when `name` is not such a
// document (it is read as a page); else whether the run ends (`single`).
std::optional<bool> Run::TakeDocument(const std::string& name, PendingFiles& pending) {
  if (!DocumentFormatOf(name)) return std::nullopt;
  const SplitLimits limits{kMaxDocumentPages,
                           ImageDecodingOptions().maxPixels * kDocumentPixelPages};
  DocumentSplit split = SplitDocument(folders_.ProcessIn, name, limits, grouping_);
  if (split.outcome == SplitOutcome::NotADocument) return std::nullopt;
  // The pages before the document are told of first, so the log keeps order.
  FinishGroup();
  switch (split.outcome) {
    case SplitOutcome::NotADocument:
      return std::nullopt;
    case SplitOutcome::Refused:
      return TakePage(name, Upcoming({}, pending),
                      PageError{PageErrorKind::NotBitmap, split.reason});
    case SplitOutcome::NotWritten:
      Leave(name, name + ": not split, left in ProcessIn: " + split.reason);
      return false;
    case SplitOutcome::Split:
      break;
  }
  for (const std::string& page : split.pages) pending.HandedOut(page);
  // Moved on, the document would leave pages no later run could find again.
  if (const Status moved = MoveDocument(name); !moved) {
    std::vector<std::string> paths;
    for (const std::string& page : split.pages) paths.push_back(folders_.ProcessIn + page);
    DurableGroup(grouping_).Remove(paths);
    Leave(name, name + ": not split, left in ProcessIn: " + moved.error());
    return false;
  }
  Log(name + ": split into " + std::to_string(split.pages.size()) + " pages");
  // The document's place in the count goes to its pages.
  total_ += static_cast<int>(split.pages.size()) - 1;
  observer_.Progress(summary_.filesDone, total_);
  return TakePagesOf(split.pages, pending);
}

// The pages of a split document, in order; a stop leaves the rest whole in
// ProcessIn for the next run.
bool Run::TakePagesOf(const std::vector<std::string>& pages, PendingFiles& pending) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && (stopped_ = observer_.StopRequested())) return false;
    const std::vector<std::string> rest(pages.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        pages.end());
    if (TakePage(pages[i], Upcoming(rest, pending))) return true;
  }
  return false;
}

// Starts making the group's results durable, once the group before it is
// finished, and opens the next group.
void Run::SendGroup() {
  Settle();
  if (held_.empty()) return;
  inFlight_.emplace(std::move(group_), std::move(held_));
  group_ = std::make_unique<DurableGroup>(grouping_);
  held_.clear();
}

// Waits until the group on its way is durable, then moves its pages and
// tells of each in the order taken. A page whose result is not on the disk
// stays in ProcessIn: moved on, it would lie in ProcessOut without a result,
// and no later run would read it again. A page that cannot be moved stays
// too, with the reason in the log.
void Run::Settle() {
  if (!inFlight_) return;
  GroupInFlight& group = *inFlight_;
  const std::vector<Status> flushed = group.flush.Wait();
  for (HeldPage& page : group.pages) {
    if (page.resultFile) {
      const Status& status = flushed[*page.resultFile];
      if (!status) {
        page.lines.push_back(ImageTag(page.name) + "result not written: " + status.error());
        page.readAgain = true;
        page.resultFile.reset();
      }
    }
  }
  RemoveStaleResults(group);
  std::vector<FileMove> moves;
  for (const HeldPage& page : group.pages) {
    if (!page.readAgain) {
      moves.push_back({folders_.ProcessIn + page.name, folders_.ProcessOut + page.outName});
    }
  }
  const std::vector<Status> moved = group.flush.Group().Move(moves);
  auto move = moved.begin();
  for (const HeldPage& page : group.pages) {
    for (const std::string& line : page.lines) Log(line);
    if (page.resultFile) observer_.ResultWritten(page.resultPath, page.result);
    if (page.readAgain) {
      Leave(page.name, ImageTag(page.name) + "left in ProcessIn to be read again");
    } else if (const Status& status = *move++; !status) {
      Leave(page.name,
            ImageTag(page.name) + "not moved to ProcessOut, left in ProcessIn: " + status.error());
    }
    // With `single` the run's end says it.
    if (!options_.single) Log(page.name + ": Processing complete");
    promised_.erase(page.outName);
  }
  inFlight_.reset();
}

// Every page taken so far moved on and told of.
void Run::FinishGroup() {
  SendGroup();
  Settle();
}

// The pages of ProcessIn one by one until none is left, one is done with
// `single` or a stop is asked for. Returns the page `single` ended the run
// after, else nothing.
std::string Run::WorkThroughProcessIn() {
  total_ = CountFiles(folders_.ProcessIn);
  observer_.RunStarted(total_);
  ReportLinks();
  PendingFiles pending(folders_.ProcessIn);
  while (!(stopped_ = observer_.StopRequested())) {
    const std::optional<std::string> listed = pending.Next();
    if (!listed) break;
    const std::optional<std::string> name = Rename(*listed, pending);
    if (!name) continue;
    if (const std::optional<bool> ends = TakeDocument(*name, pending)) {
      if (*ends) return lastSingle_;
      if (stopped_) break;
      continue;
    }
    if (TakePage(*name, Upcoming({}, pending))) return lastSingle_;
  }
  FinishGroup();
  return {};
}

RunSummary Run::Go() {
  const std::function<std::int64_t()> seconds =
      options_.seconds ? options_.seconds : std::function<std::int64_t()>(SteadySeconds);
  const std::int64_t start = seconds();
  Log("Processing started");
  RemoveLeftovers();
  const std::string lastName = WorkThroughProcessIn();
  summary_.seconds = seconds() - start;
  if (stopped_) {
    summary_.outcome = RunOutcome::Interrupted;
    Log("Processing interrupted by user");
  } else {
    summary_.outcome = RunOutcome::Finished;
    Log(lastName + ": Processing complete");
  }
  Log("Processed " + ElapsedText(summary_.filesDone, summary_.seconds));
  observer_.RunEnded(summary_);
  return summary_;
}

}  // namespace

std::string ElapsedText(std::int32_t files, std::int64_t seconds) {
  return std::to_string(files) + " Files, " + std::to_string(seconds) + " Sec.";
}

RunSummary ProcessRun(const WorkFolders& folders, const ProfileSet& profiles,
                      const RunOptions& options, LogSink& processLog, RunObserver& observer) {
  return ProcessRun(folders, profiles, options, FlushGrouping{}, processLog, observer);
}

RunSummary ProcessRun(const WorkFolders& folders, const ProfileSet& profiles,
                      const RunOptions& options, const FlushGrouping& grouping, LogSink& processLog,
                      RunObserver& observer) {
  return Run(folders, profiles, options, grouping, processLog, observer).Go();
}

}  // namespace markwise
