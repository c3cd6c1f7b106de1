#pragma once
// What an operation that can fail answers: its value, or the text that tells the user why it
// failed. Tests read as conditions (`if (!model.LoadDescriptor())`), so callers that only need
// the yes or no keep reading that way.

#include <string>
#include <utility>
#include <variant>

namespace corvane {

// Why something failed; converts to a failed Result of any kind.
struct Error {
    std::string text;
};

inline Error Fail(std::string text) {
    return Error{std::move(text)};
}

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Empty when the operation succeeded.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).text;
    }

  private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error.text)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

// An operation that answers nothing but whether it worked.
using Status = Result<void>;

} // namespace corvane
