/*
 * Reports create-profile as not available yet and returns status 1.
 */
#include <iostream>

#include "cli/commands.h"

namespace markwise::cli {

int CreateProfileCommand(const std::vector<std::string>&) {
  std::cerr << "markwise-cli: create-profile is not available yet\n";
  return 1;
}


}  // namespace markwise::cli
