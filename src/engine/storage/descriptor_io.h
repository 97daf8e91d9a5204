#pragma once

#include <string_view>

namespace markwise {

// Writes all of `content` to `fd`, again after an interrupted or short write;
// false with errno set when the system refuses.
bool WriteAll(int fd, std::string_view content);

// Copies what is left to read of `in` to `out`; false with errno set when a
// read or write fails.
bool CopyBytes(int in, int out);

}  // namespace markwise
