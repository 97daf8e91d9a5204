#include "engine/pipeline/process_run.h"

#include <chrono>
#include <optional>

#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/leftover_files.h"
#include "engine/storage/pending_files.h"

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

// One run's state: where it reads and writes, what it tells, what it counted.
class Run {
 public:
  Run(const WorkFolders& folders, const ProfileSet& profiles, const RunOptions& options,
      LogSink& log, RunObserver& observer)
      : folders_(folders), profiles_(profiles), options_(options), log_(log), observer_(observer) {}

  RunSummary Go();

 private:
  void Log(std::string_view line) { log_.Write(line, true); }
  void RemoveLeftovers();
  std::string WorkThroughProcessIn();
  void ProcessPage(const std::string& name, const std::optional<std::string>& next);
  bool Recognise(const std::string& name, const std::optional<std::string>& next);
  bool Record(const Page& page, const PageReading& reading);
  void MoveOut(const std::string& name);
  void Leave(const std::string& name, const std::string& line);

  const WorkFolders& folders_;
  const ProfileSet& profiles_;
  const RunOptions& options_;
  LogSink& log_;
  RunObserver& observer_;
  RunSummary summary_;
  int total_ = 0;
  bool stopped_ = false;
};

// A run killed while it wrote a result leaves its unfinished copy behind.
// No listing takes it for a page or a result, but each kill would add one.
void Run::RemoveLeftovers() {
  const int removed = RemoveLeftoverTempFiles(folders_.ProcessOut);
  if (removed > 0) {
    Log("Removed " + std::to_string(removed) +
        " unfinished temporary files left in ProcessOut by an interrupted run");
  }
}

void Run::Leave(const std::string& name, const std::string& line) {
  Log(line);
  summary_.notMoved.push_back(name);
  observer_.PageLeft(name, line);
}

// The result file for the winner. False, with the reason in the log, when it
// could not be written.
bool Run::Record(const Page& page, const PageReading& reading) {
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  const FormResult result =
      FormResultOf(profiles_.profiles[winner], page.name, reading.WinnerMatch(), reading.marks);
  const std::string path = folders_.ProcessOut + ResultFileName(page.name);
  if (const Status written = WriteFormResult(path, result); !written) {
    Log(ImageTag(page.name) + "result not written: " + written.error());
    return false;
  }
  observer_.ResultWritten(path, result);
  return true;
}

// Loads, classifies and reads the page; the next page, when there is one, is
// decoded meanwhile. False when the page was read but its result could not
// be written: moved on, it would lie in ProcessOut without a result, and no
// later run would read it again.
bool Run::Recognise(const std::string& name, const std::optional<std::string>& next) {
  LoadOptions load;
  load.name = name;
  if (next) load.nextFile = folders_.ProcessIn + *next;
  Expected<Page, PageError> page = LoadPage(folders_.ProcessIn + name, load);
  if (!page) {
    Log(page.error().LogLine(name));
    summary_.refused.push_back(name);
    observer_.PageRefused(name, page.error());
    return true;
  }
  observer_.PageLoaded(*page);
  const PageReading reading =
      ReadPage(page->image, name, profiles_, ReadOptions{options_.fillThreshold});
  Log(reading.classification.verdict);
  const Profile* winner =
      reading.Classified()
          ? &profiles_.profiles[static_cast<std::size_t>(reading.classification.winner)]
          : nullptr;
  observer_.PageRead(*page, reading, winner);
  if (winner == nullptr) {
    ++summary_.unclassified;
    return true;
  }
  return Record(*page, reading);
}

// Replaces a page of the same name in ProcessOut; a page that cannot be moved
// stays in ProcessIn, with the reason in the log.
void Run::MoveOut(const std::string& name) {
  const Status moved = MoveFileReplacing(folders_.ProcessIn + name, folders_.ProcessOut + name);
  if (!moved) {
    Leave(name, ImageTag(name) + "not moved to ProcessOut, left in ProcessIn: " + moved.error());
  }
}

void Run::ProcessPage(const std::string& name, const std::optional<std::string>& next) {
  observer_.PageStarted(name, summary_.filesDone, total_);
  if (!Recognise(name, next)) {
    Leave(name, ImageTag(name) + "left in ProcessIn to be read again");
    return;
  }
  MoveOut(name);
}

// The pages of ProcessIn one by one until none is left, one is done with
// `single` or a stop is asked for. Returns the page `single` ended the run
// after, else nothing.
std::string Run::WorkThroughProcessIn() {
  total_ = CountFiles(folders_.ProcessIn);
  observer_.RunStarted(total_);
  PendingFiles pending(folders_.ProcessIn);
  while (!(stopped_ = observer_.StopRequested())) {
    const std::optional<std::string> name = pending.Next();
    if (!name) break;
    ProcessPage(*name, options_.single ? std::nullopt : pending.Peek());
    ++summary_.filesDone;
    // Pages dropped in during the run are taken too; the total keeps up.
    total_ = std::max(total_, summary_.filesDone);
    observer_.Progress(summary_.filesDone, total_);
    if (options_.single) return *name;
    Log(*name + ": Processing complete");
  }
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
  return Run(folders, profiles, options, processLog, observer).Go();
}

}  // namespace markwise
