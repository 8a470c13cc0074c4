#pragma once
// Takes pictures of the screen or of one camera's view and writes them as image files: full-size
// PNG screenshots, JPEG copies reduced for sharing with a thumbnail, and time-stamped JPEG photos.
// Lives on the scene object "ScreenCaput", which survives scene loads.

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "capture/capture_method.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace nuvo {
class Camera;
class RenderTexture;
class Texture2D;
}  // namespace nuvo

class ScreenCapture : public nuvo::Behaviour {
 public:
  // Called with the photo's bare file name and the folder it was written to.
  using PhotoCallback = std::function<void(std::string fileName, std::string folder)>;

  // Temporary capture files made so far by AppCapture_Synch (0 at process start).
  static int tempFileCount;

  // Writes a picture of the screen to `filePath`: PNG at full size for every method but
  // AppCapture_Asynch (the platform's capture file) and ReadPixels_Asynch (routine: JPEG copies).
  void SaveScreenshot(CaptureMethod method, const std::string& filePath);
  // A new texture (the caller's) holding the picture, for AppCapture_Synch, ReadPixels_Synch and
  // RenderToTex_Synch; nothing for every other method or when the picture cannot be taken.
  std::shared_ptr<nuvo::Texture2D> GetScreenshot(CaptureMethod method);
  // In a routine: the camera's view as an 800-pixel-wide JPEG at `filePath` and a 160-pixel-wide
  // thumbnail at "<writable data folder>/Screenshot_thumb.png".
  void SaveCameraTextureInShare(const std::string& filePath, nuvo::Camera* cam);
  // In a routine: the camera's view at full size as "<writable data folder>/kelvo<time stamp>.jpg";
  // then `callback(name, folder)`.
  void SaveCameraTexture(nuvo::Camera* cam, PhotoCallback callback);

  // The next temporary capture file: $TEMP (empty when unset) + "/screenshotBuffer" + count + ".png";
  // raises tempFileCount.
  static std::string NextTempFileName();
  // "kelvo" + yyyyMMddHHmmss of `local` (24-hour clock) + ".jpg".
  static std::string PhotoName(const std::tm& local);
  // The size of a copy `width` pixels wide keeping the screen's proportions: each side divided by
  // screen width / `width` in single precision, rounded to the nearest integer, halves to even.
  static std::pair<int, int> ShareSize(int screenWidth, int screenHeight, int width);
  // "<writable data folder>/Screenshot_thumb.png".
  static std::string ThumbnailPath();

 private:
  nuvo::Routine ShareScreen(std::string filePath);                                   // method 2
  nuvo::Routine ShareCamera(nuvo::Ref<nuvo::Camera> cam, std::string filePath);       // share copy
  nuvo::Routine SavePhoto(nuvo::Ref<nuvo::Camera> cam, PhotoCallback callback);       // photo
  nuvo::Routine SaveAllCameras(std::string filePath);                                 // method 4
  nuvo::Routine PlatformCapture(std::string filePath);                                // method 0

  static std::unique_ptr<nuvo::Texture2D> NewReadBackTexture();
  static std::unique_ptr<nuvo::Texture2D> ReadScreen();
  // Draws into a new screen-size render target and reads it into a new read-back texture.
  static std::unique_ptr<nuvo::Texture2D> ReadRendered(const std::function<void(nuvo::RenderTexture&)>& draw,
                                                       const std::string& what);
  static std::unique_ptr<nuvo::Texture2D> ReadCamera(nuvo::Camera* cam);
  static std::unique_ptr<nuvo::Texture2D> RenderAllCameras();
  static std::unique_ptr<nuvo::Texture2D> CaptureThroughFile();
  static std::unique_ptr<nuvo::Texture2D> Take(CaptureMethod method);

  // Encodes (JPEG at quality 40, or PNG) and writes through a temporary file and a rename. False,
  // with an error line naming the file, when either fails.
  static bool WriteJpeg(const nuvo::Texture2D& tex, const std::string& path);
  static bool WritePng(const nuvo::Texture2D& tex, const std::string& path);
  static bool WriteBytes(const std::optional<std::vector<std::uint8_t>>& bytes, const std::string& encodeError,
                         const std::string& path);
  // Scales bilinearly to width × height, then writes it as JPEG.
  static bool WriteScaledJpeg(nuvo::Texture2D& tex, int width, int height, const std::string& path);
};
