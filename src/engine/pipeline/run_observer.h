#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/profile.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"

namespace markwise {

enum class RunOutcome {
  NotStarted,   // cancelled at a save prompt, a save failed, or no (active) profiles
  Finished,     // the folder worked through, or one page with ProcessSingle
  Interrupted,  // a stop was asked for between two pages
};

struct RunSummary {
  RunOutcome outcome = RunOutcome::NotStarted;
  std::int32_t filesDone = 0;
  std::int64_t seconds = 0;
  // Pages that could not be moved to ProcessOut, or whose result could not be
  // written: logged, left in ProcessIn and not taken again in this run.
  std::vector<std::string> notMoved;
  // Pages that could not be loaded, with the reason: moved to ProcessOut
  // without a result.
  std::vector<std::string> refused;
  std::int32_t unclassified = 0;
};

// What a process run tells the front end that watches it. The run itself
// writes the process log; an observer only presents. Every event has a
// default that does nothing, so an observer overrides what it shows.
class RunObserver {
 public:
  // `total` counts the files in ProcessIn when the run starts.
  virtual void RunStarted(int total) { static_cast<void>(total); }
  // `done` pages are behind this one.
  virtual void PageStarted(const std::string& page, int done, int total) {
    static_cast<void>(page), static_cast<void>(done), static_cast<void>(total);
  }
  virtual void PageLoaded(const Page& page) { static_cast<void>(page); }
  virtual void PageRefused(const std::string& page, const PageError& why) {
    static_cast<void>(page), static_cast<void>(why);
  }
  // Classified or not; `profile` is the winner, null when there is none.
  virtual void PageRead(const Page& page, const PageReading& reading, const Profile* profile) {
    static_cast<void>(page), static_cast<void>(reading), static_cast<void>(profile);
  }
  virtual void ResultWritten(const std::string& path, const FormResult& result) {
    static_cast<void>(path), static_cast<void>(result);
  }
  // A page whose result could not be written, or that could not be moved,
  // stays in ProcessIn; `why` is the log line that said so.
  virtual void PageLeft(const std::string& page, const std::string& why) {
    static_cast<void>(page), static_cast<void>(why);
  }
  // After every page; total grows when pages are dropped in during the run.
  virtual void Progress(int done, int total) { static_cast<void>(done), static_cast<void>(total); }
  // Asked before every page: true ends the run there.
  virtual bool StopRequested() { return false; }
  virtual void RunEnded(const RunSummary& summary) { static_cast<void>(summary); }

  RunObserver() = default;
  RunObserver(const RunObserver&) = default;
  RunObserver& operator=(const RunObserver&) = default;
  virtual ~RunObserver() = default;
};

}  // namespace markwise
