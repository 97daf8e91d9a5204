#include "app/start_up.h"

#include "decode/image_decoding.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/storage/work_folders.h"

namespace markwise {

void StartUpSettings(AppSettings& settings, SettingsStore& store, Prompt& prompt,
                     const std::function<void()>& openSettingsDialog) {
  settings = LoadSettings(store);
  SetPixelLimit(PixelLimitOf(settings));
  SetPdfDpi(settings.PdfDpi);
  // The dialog stores the folder it opens on, so WorkDir is set after it
  // whether the operator saves or cancels.
  if (settings.WorkDir.empty()) openSettingsDialog();
  if (!CreateWorkFolders(settings.WorkDir, prompt)) openSettingsDialog();
}

}  // namespace markwise
