#pragma once

#include <string>

#include "engine/log_sink.h"
#include "engine/operator_feedback.h"
#include "engine/profile.h"

namespace markwise {

// Reads every "*.bsp" file of the Profiles folder (extension without regard to
// case, in listing order) into a fresh ProfileSet. A file that cannot be read
// is logged with the reason and skipped; the others still load.
ProfileSet LoadAllProfiles(const std::string& profilesFolder, LogSink& profileLog,
                           StatusBar& status);

}  // namespace markwise
