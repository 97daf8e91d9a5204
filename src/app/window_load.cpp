#include "app/window_load.h"

#include "decode/freeimage_bitmap.h"

namespace markwise {

bool LoadMainWindow(MainWindow& window, bool imageLibraryAvailable,
                    const std::function<void()>& buildProfileStrip) {
  if (!imageLibraryAvailable) {
    window.profileLog.Write(kImageLibraryMissing, true);
    window.screen.MsgBox.Ask(kImageLibraryMissing, "", PromptButtons::Ok);
    return false;
  }
  InitialiseImageLibrary();
  if (buildProfileStrip) buildProfileStrip();
  window.toolBars.CreateToolbarButtons();
  window.state.Editor.AddCircleMode = false;
  return true;
}

}  // namespace markwise
