#pragma once

#include "engine/pipeline/process_run.h"
#include "engine/storage/durable_group.h"

namespace markwise {

// ProcessRun with its pages made durable in groups as `grouping` says (the
// plain ProcessRun takes the defaults): tests shorten the wait, stand in for
// the clock, and watch the flushes or make one fail.
RunSummary ProcessRun(const WorkFolders& folders, const ProfileSet& profiles,
                      const RunOptions& options, const FlushGrouping& grouping, LogSink& processLog,
                      RunObserver& observer);

}  // namespace markwise
