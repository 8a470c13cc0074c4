#pragma once
// Reads the pictures of a video file in display order, as RGBA8 bitmaps, by presentation time.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/image/bitmap.h"

namespace nuvo {

class VideoDecoder {
 public:
  // Opens the first video stream of a local file (no other protocol is followed). Null, with the
  // reason in `error`, when the file cannot be read or holds no decodable video.
  static std::unique_ptr<VideoDecoder> Open(const std::filesystem::path& file, std::string* error = nullptr);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  int Width() const;
  int Height() const;
  // Seconds from the start to the end of the last picture's display time.
  double Duration() const;

  // Decodes forward to the picture shown at `time` (seconds from the start) and writes it into
  // `picture` (resized to Width() × Height() when needed). False when that picture is already the
  // one written last, or when decoding failed (then `error` says why and later calls do nothing).
  bool AdvanceTo(double time, Bitmap& picture, std::string* error = nullptr);
  // Goes back to the start; the next AdvanceTo writes the first picture again.
  bool Rewind(std::string* error = nullptr);
  bool Failed() const;

 private:
  struct State;
  explicit VideoDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace nuvo
