#pragma once
// A video clip as the player needs it: a name and a length in seconds (frames are not decoded headless).

#include <string>

namespace nuvo {

struct VideoClip {
  std::string name;
  double length = 0;  // seconds
};

}  // namespace nuvo
