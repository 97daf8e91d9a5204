#pragma once

#include <functional>

#include "app/window_state.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise {

enum class UnsavedWork { Profile, Form };

// Guards a command against losing the open profile's or form's unsaved
// changes. When that work is dirty it asks "Save changes to Profile
// "{profile name}"?" or "Save changes to Form "{ReviewFileName}"?" with Yes,
// No and Cancel. Yes runs save (true when the changes reached the file); No
// drops the changes by clearing the dirty flag. True: the command goes on; false:
// it stops - on Cancel, and when the save failed, so that nothing is lost.
[[nodiscard]] bool AskToSave(UnsavedWork work, WindowState& state, Prompt& prompt,
                             const std::function<bool()>& save);

}  // namespace markwise
