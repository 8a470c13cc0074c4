#pragma once
// Calls from the native layer to a public method of a named scene object, with one text argument.
// Sent from any thread; delivered on the main thread at the start of the next frame, in arrival order.

#include <cstddef>
#include <string>

namespace nuvo {

class NativeMessages {
 public:
  // Thread-safe.
  static void SendMessage(std::string objectName, std::string method, std::string text);
  // Frame step 2: delivers what was queued before this call. A message for an unknown object or
  // method is dropped with one warning line.
  static void Deliver();
  static std::size_t Pending();
  static void Clear();
};

}  // namespace nuvo
