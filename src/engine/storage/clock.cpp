/*
 * Reads the wall clock as local calendar time.
 */
#include "engine/storage/clock.h"

#include <ctime>

namespace markwise {

LocalTime SystemClock::Now() const {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm counts months from 0 and years from 1900.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace markwise
