#pragma once

namespace markwise {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

// The wall clock, injectable so that tests can stand at midnight.
struct Clock {
  virtual LocalTime Now() const = 0;
  virtual ~Clock() = default;
};

struct SystemClock final : Clock {
  LocalTime Now() const override;
};

}  // namespace markwise
