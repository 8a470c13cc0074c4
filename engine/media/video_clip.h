#pragma once
// A video clip as the player needs it: a name, a video file, and its length in seconds.

#include <filesystem>
#include <string>

namespace nuvo {

struct VideoClip {
  std::string name;
  // Seconds. For a clip with a file the player replaces it with the file's real length.
  double length = 0;
  // The video file whose pictures the player shows; empty for a clip without pictures that only
  // lasts `length` (tests, a scene that only needs the timing).
  std::filesystem::path file;
};

}  // namespace nuvo
