/*
 * Makes the working folders and shows the first failure to the operator, returning whether they
 * were made.
 */
#include "engine/pipeline/work_folder_setup.h"

#include "engine/storage/work_folders.h"

namespace markwise {

bool CreateWorkFolders(std::string_view workDir, Prompt& prompt) {
  const Status made = MakeWorkFolders(workDir);
  if (!made) prompt.Ask(made.error(), "Working Directory", PromptButtons::Ok);
  return made.ok();
}

}  // namespace markwise
