#pragma once

#include <functional>

#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/settings.h"

namespace markwise {

// The settings the program starts with: read from the store (defaults written
// on a first start), a working folder asked for in the settings dialog when
// none is set or its sub-folders cannot be made. A dialog left without a
// folder makes nothing; the operator is told that a working folder is needed
// and may open the dialog again or end the program: false then.
// openSettingsDialog shows the dialog modally on `settings`.
bool StartUpSettings(AppSettings& settings, SettingsStore& store, Prompt& prompt,
                     const std::function<void()>& openSettingsDialog);

}  // namespace markwise
