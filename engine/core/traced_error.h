#pragma once
// A failure that carries the stack trace of where it was raised (a script error does); the engine's
// dispatchers log that trace with the failure instead of only naming the callback.

#include <exception>
#include <string>

namespace nuvo {

class TracedError {
 public:
  virtual ~TracedError() = default;
  virtual const std::string& Trace() const noexcept = 0;
};

// The failure's stack trace when it has one, else `fallback`; followed by `where`.
inline std::string TraceOf(const std::exception& e, const std::string& where) {
  if (const auto* traced = dynamic_cast<const TracedError*>(&e); traced != nullptr && !traced->Trace().empty())
    return traced->Trace() + "\n" + where;
  return where;
}

}  // namespace nuvo
