#include "app/work_folder_hold.h"

#include "engine/pipeline/box_text.h"

namespace markwise {

WorkFolderHold::WorkFolderHold(MainWindow& window) : window_(window) {
  if (window_.folderHolds == 0) {
    Expected<FolderLock> lock = FolderLock::Take(window_.settings.WorkDir, "markwise");
    if (!lock) {
      window_.screen.MsgBox.Ask(BoxText(lock.error(), window_.settings.WorkDir), "",
                                PromptButtons::Ok);
      return;
    }
    window_.folderLock.emplace(std::move(*lock));
  }
  ++window_.folderHolds;
  held_ = true;
}

WorkFolderHold::~WorkFolderHold() {
  if (!held_) return;
  if (--window_.folderHolds == 0) window_.folderLock.reset();
}

}  // namespace markwise
