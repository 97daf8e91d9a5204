#pragma once

#include <string>

namespace markwise {

// Removes the temporary files (".markwise-tmp-...") that a write or a move
// cut short by a crash or a kill left in `folder`; such a file is never a
// whole page or result. Returns how many were removed.
int RemoveLeftoverTempFiles(const std::string& folder);

}  // namespace markwise
