#pragma once
// The outcome of an operation that can fail for reasons its caller acts on: the value, or the
// failure record that says what failed, where and why (docs/error-reporting.md).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace Zel_Framework {

// What went wrong, as the caller decides what to do next.
enum class FailureKind {
  NoNetwork,          // the network is not reachable
  RequestFailed,      // a request failed at the network, or the server answered with a failure
  Unreadable,         // an answer or a file is not the record it should be
  BuildTooOld,        // the server no longer accepts this build (`address`: the download page)
  ListFailed,         // the remote MD5 list was not fetched or cannot be read
  NoRoom,             // too little room on the disk (`bytes`: the room needed)
  StorageFailed,      // the disk refused a write (full, not writable)
  FileFailed,         // a patch file failed every attempt
  UnpackFailed,       // a file could not be copied out of the package (`subject`: the file)
  BundleUnusable,     // an installed bundle neither loads nor can be fetched again (`subject`)
  NoPreviousVersion,  // there is no previous version to go back to
};

// The kind's name as written here ("RequestFailed").
std::string_view ToString(FailureKind kind);

// The failure record: its kind and, for a request, what was asked and what came back.
struct Failure {
  FailureKind kind = FailureKind::RequestFailed;
  std::string method;      // "GET", "POST"; empty when no request is at fault
  std::string address;     // the address asked (or the download page, for BuildTooOld)
  long status = 0;         // the HTTP status; 0 when nothing came back
  std::string error;       // the transfer's or the check's own words
  std::string serverText;  // the body the server answered with
  std::string subject;     // what the failure is about: "version file", a file or bundle name
  std::uint64_t bytes = 0;

  // The request in one line, as the run's summary prints it: "POST <address> answered HTTP 500
  // (<error>): <server's text>", or "GET <address> gave no usable version file"; empty when no
  // request is at fault.
  std::string Summary() const;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a success
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  // The value; asking a failure for it is a programming error.
  T& Value() {
    if (!Ok()) throw std::logic_error("Result::Value of a failure: " + std::string(ToString(Error().kind)));
    return std::get<0>(state_);
  }
  const T& Value() const { return const_cast<Result*>(this)->Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // The failure; asking a success for it is a programming error.
  const Failure& Error() const {
    if (Ok()) throw std::logic_error("Result::Error of a success");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace Zel_Framework
