#include "app/start_up.h"

#include "decode/image_decoding.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/storage/work_folders.h"

namespace markwise {

namespace {

constexpr std::string_view kNeedsWorkDir =
    "Markwise needs a working folder for its profiles and pages. Choose one now?";

bool Usable(const AppSettings& settings, Prompt& prompt) {
  return !settings.WorkDir.empty() && CreateWorkFolders(settings.WorkDir, prompt);
}

}  // namespace

bool StartUpSettings(AppSettings& settings, SettingsStore& store, Prompt& prompt,
                     const std::function<void()>& openSettingsDialog) {
  settings = LoadSettings(store);
  SetPixelLimit(PixelLimitOf(settings));
  SetPdfDpi(settings.PdfDpi);
  if (Usable(settings, prompt)) return true;
  for (;;) {
    // The dialog makes the folders of a folder it takes.
    const std::string before = settings.WorkDir;
    openSettingsDialog();
    if (!settings.WorkDir.empty() && (settings.WorkDir != before || Usable(settings, prompt))) {
      return true;
    }
    if (prompt.Ask(kNeedsWorkDir, "", PromptButtons::YesNo) != PromptAnswer::Yes) return false;
  }
}

}  // namespace markwise
