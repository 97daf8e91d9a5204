#include "app/ask_to_save.h"

#include <string>

#include "engine/storage/folder_listing.h"

namespace markwise {

bool AskToSave(UnsavedWork work, WindowState& state, Prompt& prompt,
               const std::function<bool()>& save) {
  const bool profile = work == UnsavedWork::Profile;
  bool& dirty = profile ? state.ProfileDirty : state.FormDirty;
  if (!dirty) return true;
  // The profile by its name and the form by its result file's name, as the
  // strip and the review list show them.
  const std::string text =
      profile ? "Save changes to Profile \"" + BaseNameOf(state.ProfileFilePath) + "\"?"
              : "Save changes to Form \"" + FileNameOf(state.ReviewFileName) + "\"?";
  switch (prompt.Ask(text, "", PromptButtons::YesNoCancel)) {
    case PromptAnswer::Yes:
      if (!save()) return false;
      dirty = false;
      return true;
    case PromptAnswer::No:
      dirty = false;
      return true;
    default:  // Cancel, or the box closed without an answer
      return false;
  }
}

}  // namespace markwise
