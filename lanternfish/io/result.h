// What every operation that can fail returns: its value, or the reason it failed and, where the
// failure lies at a place in the data, the byte offset. A caller that reports the failure passes
// the reason on instead of opening the file again to guess it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lanternfish {

struct Failure {
  std::string reason;              // "no such file", "cut short: 1000 of 5000 bytes", ...
  std::optional<uint64_t> offset;  // where in the data, when the failure has a place
  // The reason, followed by " at offset N" when there is an offset.
  std::string describe() const {
    return offset ? reason + " at offset " + std::to_string(*offset) : reason;
  }
};

inline Failure Fail(std::string reason, std::optional<uint64_t> offset = std::nullopt) {
  return Failure{std::move(reason), offset};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only on success.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when it failed.
  const Failure& failure() const { return std::get<1>(state_); }
  const std::string& reason() const { return failure().reason; }

 private:
  std::variant<T, Failure> state_;
};

// Success carries nothing: an operation done, or the reason it was not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *failure_; }
  const std::string& reason() const { return failure_->reason; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace lanternfish
