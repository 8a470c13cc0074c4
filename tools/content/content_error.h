#pragma once
// A failure of a content-tool command, with a message that says what failed and what to do.

#include <stdexcept>
#include <string>

namespace holdfasts::content {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace holdfasts::content
