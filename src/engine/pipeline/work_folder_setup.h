#pragma once

#include <string_view>

#include "engine/pipeline/operator_feedback.h"

namespace markwise {

// Makes the working folders (see MakeWorkFolders); the first failure is shown
// in a message box titled "Working Directory" and gives false.
bool CreateWorkFolders(std::string_view workDir, Prompt& prompt);

}  // namespace markwise
