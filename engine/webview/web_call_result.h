#pragma once
// What a page's script returned to RunScript: whether it ran, its value as text, or why it failed.

#include <string>

namespace nuvo {

struct WebCallResult {
  bool ok = false;
  std::string value;  // the result as text (a string as it is; numbers, booleans and objects as the page writes them)
  std::string error;  // why the script did not run or threw; empty when ok
};

}  // namespace nuvo
