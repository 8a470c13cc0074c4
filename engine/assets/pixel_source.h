#pragma once
// Where `Texture2D::ReadPixels` reads from: the current render target (the screen, or the active
// render texture). The renderer installs itself; with none installed, reads give nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace nuvo {

class PixelSource {
 public:
  virtual ~PixelSource() = default;
  // The size of the current render target, in pixels.
  virtual int TargetWidth() const = 0;
  virtual int TargetHeight() const = 0;
  // RGBA8 pixels of the rectangle (x, y from the top-left corner), rows top to bottom, into `out`.
  // The rectangle lies inside the target. False with `error` when the target cannot be read.
  virtual bool Read(int x, int y, int width, int height, std::vector<std::uint8_t>& out, std::string* error) = 0;

  static PixelSource* Current();
  // The renderer's source, or null to uninstall.
  static void Install(PixelSource* source);
};

}  // namespace nuvo
