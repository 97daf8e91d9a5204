#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/analysis/ink_threshold.h"
#include "engine/analysis/profile.h"
#include "engine/pipeline/run_observer.h"
#include "engine/storage/log_sink.h"
#include "engine/storage/work_folders.h"

namespace markwise {

struct RunOptions {
  std::int16_t fillThreshold = 50;
  std::int16_t unsureBand = 15;  // for the unsure flag of the results written
  // How grey and colour pages are reduced to ink, as the operator set it.
  InkThreshold threshold = InkThreshold::Auto();
  bool single = false;  // one page, then stop (ProcessSingle)
  // Whole seconds of a steady clock, for the elapsed time; the system's
  // steady clock when empty.
  std::function<std::int64_t()> seconds;
};

// A process run over a working folder: every normal file of ProcessIn is
// loaded, read against the active profiles and given a result file in
// ProcessOut when classified, and moved to ProcessOut whatever the outcome
// (except a classified page whose result could not be written, which stays),
// one at a time in listing order, until the folder is worked through, one page
// is done with `single`, or the observer asks to stop. Every step goes to the
// process log; the observer is told as it happens. The caller checks first
// that there are active profiles.
RunSummary ProcessRun(const WorkFolders& folders, const ProfileSet& profiles,
                      const RunOptions& options, LogSink& processLog, RunObserver& observer);

// "{n} Files, {s} Sec.", the elapsed time of a run.
std::string ElapsedText(std::int32_t files, std::int64_t seconds);

}  // namespace markwise
