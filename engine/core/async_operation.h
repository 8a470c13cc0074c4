#pragma once
// Something a step routine can wait for: an HTTP request, a bundle load, a file read.

namespace nuvo {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  // True once the operation has finished, successfully or not; checked once per frame.
  virtual bool IsDone() const = 0;
  // 0..1; operations that cannot tell report 0 until done and 1 after.
  virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

}  // namespace nuvo
