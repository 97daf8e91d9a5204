#pragma once

#include <optional>
#include <string>
#include <utility>

namespace markwise {

// A value or the reason why there is none: words for the operator, or a typed
// error that carries them.
template <typename T, typename E = std::string>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static Expected Failure(E reason) {
    Expected result;
    result.error_ = std::move(reason);
    return result;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  const E& error() const { return error_; }

 private:
  Expected() = default;
  std::optional<T> value_;
  E error_{};
};

// The outcome of an action that returns nothing but may fail.
class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Failure(std::string reason) {
    Status s;
    s.failed_ = true;
    s.error_ = std::move(reason);
    return s;
  }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace markwise
