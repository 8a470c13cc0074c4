#include "engine/assets/audio_clip.h"

#include <cstring>

namespace nuvo {

// Tells the sound container from its leading bytes, checking the length first so that short or
// empty data gives "" without reading past the end.
std::string AudioClip::Kind() const {
  const auto starts = [this](std::size_t at, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return encoded_.size() >= at + n && std::memcmp(encoded_.data() + at, magic, n) == 0;
  };
  if (starts(0, "RIFF") && starts(8, "WAVE")) return "wav";
  if (starts(0, "OggS")) return "ogg";
  return "";
}

}  // namespace nuvo
