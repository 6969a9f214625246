#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ombrelta::companion {

// What became of a step that can fail or be stopped: done (with its
// value), failed with a reason, or stopped. A stop is never an error
// number.
struct Failed {
  std::string reason;
};
struct Stopped {};

template <class T = std::monostate>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failed failed) : state_(std::move(failed)) {}
  Result(Stopped stopped) : state_(stopped) {}

  bool done() const { return state_.index() == 0; }
  bool failed() const { return state_.index() == 1; }
  bool stopped() const { return state_.index() == 2; }
  // done() only.
  T& value() { return std::get<0>(state_); }
  // failed() only.
  const std::string& reason() const { return std::get<1>(state_).reason; }

 private:
  std::variant<T, Failed, Stopped> state_;
};

// A step done that gives nothing.
inline Result<> done() { return std::monostate{}; }

}  // namespace ombrelta::companion
