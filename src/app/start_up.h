#pragma once

#include <functional>

#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/settings.h"

namespace markwise {

// The settings the program starts with: read from the store (defaults written
// on a first start), a working folder asked for in the settings dialog when
// none is set, and its sub-folders made. When they cannot be made the dialog is
// offered once more; whatever it leaves is taken, so start-up always goes on to
// the main window. openSettingsDialog shows the dialog modally on `settings`.
void StartUpSettings(AppSettings& settings, SettingsStore& store, Prompt& prompt,
                     const std::function<void()>& openSettingsDialog);

}  // namespace markwise
