/*
 * Gets a picture by reading the screen, rendering cameras into a target or loading the platform's
 * capture file, then encodes and writes it. Synchronous requests go through Take and finish within
 * the call. The others start a routine that waits for the end of the frame; those that read pixels
 * themselves leave scaling and encoding to the next frame. A failed step logs an error and returns
 * null or false, and the steps that depend on it are skipped. The picture helpers are static and
 * share only tempFileCount, which numbers the temporary files.
 */
#include "capture/screen_capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "capture/texture_scale.h"
#include "engine/assets/texture2d.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/net/http.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

using nuvo::Camera;
using nuvo::RenderTexture;
using nuvo::Texture2D;

int ScreenCapture::tempFileCount = 0;

namespace {

constexpr int kJpegQuality = 40;
// These two widths reach only ShareCamera. ShareScreen has its own fixed sizes, so a change here
// does not affect it.
constexpr int kShareWidth = 800;
constexpr int kThumbWidth = 160;

// Renders the camera into `target` once. A camera that draws into a target of its own gets that
// target back afterwards, so a capture never changes what the scene shows.
void RenderInto(Camera& cam, RenderTexture& target) {
  RenderTexture* own = cam.TargetTexture();
  cam.SetTargetTexture(&target);
  cam.Render();
  // The target is a local of ReadRendered and dies with that call, so a camera left pointing at it
  // would draw into a destroyed object.
  cam.SetTargetTexture(own);
}

// Copies the whole of `target` into `tex`, with the screen restored as the source of pixel reads.
bool ReadTarget(RenderTexture& target, Texture2D& tex, std::string* error) {
  RenderTexture* previous = RenderTexture::Active();
  RenderTexture::SetActive(&target);
  // The result is kept rather than returned at once, so that the previous source is restored after
  // a failed read too.
  const bool read = tex.ReadPixels(nuvo::Rect{0, 0, float(target.Width()), float(target.Height())}, 0, 0, error);
  RenderTexture::SetActive(previous);
  return read;
}

}  // namespace

// --- names and sizes -------------------------------------------------------------------------------

std::string ScreenCapture::NextTempFileName() {
  // "TEMP" names the folder; without it the system's temporary folder, never the root of the file
  // system (outside the game, and not writable for a user).
  const char* temp = std::getenv("TEMP");
  // An unset variable and an empty one are treated alike, since both would put the file at the
  // root.
  std::string folder = temp != nullptr ? temp : "";
  if (folder.empty()) {
    std::error_code ec;
    // The error_code overload reports a failure in ec instead of throwing. A trailing slash is
    // then trimmed, so "/tmp/" gives "/tmp/screenshotBuffer0.png" without a double slash.
    folder = std::filesystem::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  std::string name = folder + "/screenshotBuffer" + std::to_string(tempFileCount) + ".png";
  // Raised before the file exists, so a failed capture uses up its number and the next one gets a
  // new name.
  ++tempFileCount;
  return name;
}

std::string ScreenCapture::PhotoName(const std::tm& local) {
  // The hour is on the 24-hour clock: on the 12-hour clock without a morning or afternoon mark a
  // photo at 09:30:15 would silently replace the one taken at 21:30:15 the same day.
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. Zero padding keeps every
  // ordinary stamp at 14 digits, so names sort by time.
  std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string("kelvo") + stamp + ".jpg";
}

// Both screenWidth and width must be above zero, because each serves as a divisor. For a 1920 x
// 1080 screen and width 800, f is 2.4 and the result is 800 x 450; for width 160, f is 12 and the
// result is 160 x 90.
std::pair<int, int> ScreenCapture::ShareSize(int screenWidth, int screenHeight, int width) {
  const float f = static_cast<float>(screenWidth) / static_cast<float>(width);
  // std::nearbyint rounds halves to the even neighbour in the default rounding mode.
  return {static_cast<int>(std::nearbyint(static_cast<float>(screenWidth) / f)),
          static_cast<int>(std::nearbyint(static_cast<float>(screenHeight) / f))};
}

std::string ScreenCapture::ThumbnailPath() { return nuvo::Application::WritableDataPath() + "/Screenshot_thumb.png"; }

// --- pictures --------------------------------------------------------------------------------------

std::unique_ptr<Texture2D> ScreenCapture::NewReadBackTexture() {
  return std::make_unique<Texture2D>(nuvo::Screen::Width(), nuvo::Screen::Height(), nuvo::TextureFormat::RGB24, false,
                                     "ScreenCapture picture");
}

// Sets no active target itself: it reads whatever source is current, which is why ReadTarget must
// put the previous one back.
std::unique_ptr<Texture2D> ScreenCapture::ReadScreen() {
  auto tex = NewReadBackTexture();
  std::string error;
  if (!tex->ReadPixels(nuvo::Rect{0, 0, float(nuvo::Screen::Width()), float(nuvo::Screen::Height())}, 0, 0, &error)) {
    nuvo::Log::Error("ScreenCapture: cannot read the screen back: " + error);
    return nullptr;
  }
  return tex;
}

// Shared by the one-camera and all-camera captures, which differ only in `draw`. The callback runs
// exactly once, before the read, and must not keep the target reference, which is gone when this
// returns. `what` only completes the error text.
std::unique_ptr<Texture2D> ScreenCapture::ReadRendered(const std::function<void(RenderTexture&)>& draw,
                                                       const std::string& what) {
  RenderTexture target(nuvo::Screen::Width(), nuvo::Screen::Height(), 24, "ScreenCapture target");
  auto tex = NewReadBackTexture();
  draw(target);
  std::string error;
  const bool read = ReadTarget(target, *tex, &error);
  // The pixels are in tex by now. Releasing before the check frees the target on the failure path
  // as well.
  target.Release();
  if (!read) {
    nuvo::Log::Error("ScreenCapture: cannot read " + what + " back: " + error);
    return nullptr;
  }
  return tex;
}

// Routines look the camera up only at the end of the frame, so a null here is an expected case: it
// is logged and no picture is made.
std::unique_ptr<Texture2D> ScreenCapture::ReadCamera(Camera* cam) {
  if (cam == nullptr) {
    nuvo::Log::Error("ScreenCapture: the camera to capture no longer exists");
    return nullptr;
  }
  return ReadRendered([cam](RenderTexture& target) { RenderInto(*cam, target); }, "the camera's picture");
}

std::unique_ptr<Texture2D> ScreenCapture::RenderAllCameras() {
  return ReadRendered(
      [](RenderTexture& target) {
        // All cameras draw into the same target one after another, so their order decides what
        // ends up on top. Cameras with a target of their own are included and get it back in
        // RenderInto.
        for (Camera* cam : Camera::AllCameras()) RenderInto(*cam, target);
      },
      "the cameras' picture");
}

// Makes a round trip through the disk: the platform writes a PNG, a file request reads its bytes,
// and LoadImage decodes them into a new texture. The calling thread is held up until the request
// ends.
std::unique_ptr<Texture2D> ScreenCapture::CaptureThroughFile() {
  const std::string name = NextTempFileName();
  std::string error;
  if (!nuvo::Renderer::SaveScreenshot(name, &error)) {
    nuvo::Log::Error("ScreenCapture: the platform capture to \"" + name + "\" failed: " + error);
    return nullptr;
  }
  std::string url = "file://" + name;
  // A URL separates folders with forward slashes, whatever the platform's paths use. The plain
  // name is kept for the removal below.
  for (char& c : url)
    if (c == std::filesystem::path::preferred_separator) c = '/';
  const auto request = nuvo::Http::Get(url);
  auto tex = NewReadBackTexture();
  // Waits without yielding to the frame loop: the picture is wanted within this call.
  nuvo::Http::WaitFor(*request);
  // The tests run left to right, so Bytes is read only from a finished request without a network
  // error, and `error` is filled only if decoding was reached.
  const bool loaded = request->IsDone() && !request->IsNetworkError() && tex->LoadImage(request->Bytes(), &error);
  std::error_code ec;
  // Removed whether or not loading worked, so a failed load leaves no temporary file behind. A
  // failed removal is ignored, because the picture is already in memory.
  std::filesystem::remove(name, ec);
  if (!loaded) {
    nuvo::Log::Error("ScreenCapture: cannot load the platform capture \"" + name + "\" back: " +
                     (request->IsNetworkError() || !request->IsDone() ? request->Error() : error));
    return nullptr;
  }
  return tex;
}

// Handles only the three methods that can finish within the call. Any other value gives null
// without a log line, so GetScreenshot returns null for ReadCameraInShare_Asynch, whereas
// SaveScreenshot maps that value to RenderToTex_Synch before coming here.
std::unique_ptr<Texture2D> ScreenCapture::Take(CaptureMethod method) {
  switch (method) {
    case CaptureMethod::AppCapture_Synch:
      return CaptureThroughFile();
    case CaptureMethod::ReadPixels_Synch:
      return ReadScreen();
    case CaptureMethod::RenderToTex_Synch:
      return RenderAllCameras();
    default:
      return nullptr;
  }
}

// --- files -----------------------------------------------------------------------------------------

bool ScreenCapture::WriteBytes(const std::optional<std::vector<std::uint8_t>>& bytes, const std::string& encodeError,
                               const std::string& path) {
  // Missing bytes mean that the encoder failed. Testing this first leaves an existing file at the
  // path untouched.
  if (!bytes) {
    nuvo::Log::Error("ScreenCapture: cannot encode the picture for \"" + path + "\": " + encodeError);
    return false;
  }
  // Through a temporary file and a rename: a crash or a full disk never leaves a torn picture that
  // would then be shared.
  nuvo::AtomicFile file{std::filesystem::path(path)};
  // Commit comes last and is reached only after a complete write, so a partial file is never put
  // in place.
  if (!file.IsOpen() || !file.Write(*bytes) || !file.Commit()) {
    nuvo::Log::Error("ScreenCapture: cannot write \"" + path + "\": " + file.Error());
    return false;
  }
  return true;
}

bool ScreenCapture::WriteJpeg(const Texture2D& tex, const std::string& path) {
  std::string error;
  const auto bytes = tex.EncodeToJPG(kJpegQuality, &error);
  return WriteBytes(bytes, error, path);
}

bool ScreenCapture::WritePng(const Texture2D& tex, const std::string& path) {
  std::string error;
  const auto bytes = tex.EncodeToPNG(&error);
  return WriteBytes(bytes, error, path);
}

// Scales the caller's texture itself, not a copy: afterwards tex has the new size and the
// full-size pixels are gone.
bool ScreenCapture::WriteScaledJpeg(Texture2D& tex, int width, int height, const std::string& path) {
  TextureScale::Bilinear(tex, width, height);
  return WriteJpeg(tex, path);
}

// --- operations ------------------------------------------------------------------------------------

void ScreenCapture::SaveScreenshot(CaptureMethod method, const std::string& filePath) {
  switch (method) {
    case CaptureMethod::AppCapture_Asynch:
      StartRoutine(PlatformCapture(filePath));
      return;
    case CaptureMethod::ReadPixels_Asynch:
      StartRoutine(ShareScreen(filePath));
      return;
    case CaptureMethod::RenderToTex_Asynch:
      StartRoutine(SaveAllCameras(filePath));
      return;
    case CaptureMethod::AppCapture_Synch:
    case CaptureMethod::ReadPixels_Synch:
      break;
    default:
      method = CaptureMethod::RenderToTex_Synch;  // 5, 6, 7 and any other value
      break;
  }
  // A null picture has already been logged where it failed, so there is nothing left to do here.
  if (const std::unique_ptr<Texture2D> tex = Take(method)) WritePng(*tex, filePath);
}

std::shared_ptr<Texture2D> ScreenCapture::GetScreenshot(CaptureMethod method) {
  std::unique_ptr<Texture2D> tex = Take(method);
  if (!tex) return nullptr;
  // Only the caller-facing path needs this step here; SaveScreenshot encodes the picture without
  // it.
  tex->Apply();
  return std::shared_ptr<Texture2D>(std::move(tex));
}

void ScreenCapture::SaveCameraTextureInShare(const std::string& filePath, Camera* cam) {
  // The routine outlives this call, so it gets a Ref and resolves it when the picture is taken,
  // instead of holding a raw pointer across the wait.
  StartRoutine(ShareCamera(nuvo::Ref<Camera>(cam), filePath));
}

void ScreenCapture::SaveCameraTexture(Camera* cam, PhotoCallback callback) {
  StartRoutine(SavePhoto(nuvo::Ref<Camera>(cam), std::move(callback)));
}

// --- routines: read back at the end of a frame, scale, encode and write one frame later ------------

nuvo::Routine ScreenCapture::PlatformCapture(std::string filePath) {
  co_await nuvo::EndOfFrame{};
  std::string error;
  if (!nuvo::Renderer::SaveScreenshot(filePath, &error))
    nuvo::Log::Error("ScreenCapture: the platform capture to \"" + filePath + "\" failed: " + error);
}

nuvo::Routine ScreenCapture::ShareScreen(std::string filePath) {
  co_await nuvo::EndOfFrame{};
  std::unique_ptr<Texture2D> tex = ReadScreen();
  if (!tex) co_return;
  co_await nuvo::NextFrame{};
  // Fixed sizes, whatever the screen's proportions.
  if (!WriteScaledJpeg(*tex, 800, 450, filePath)) co_return;
  // Scaled from the 800 x 450 copy, because the first call changed tex in place. The larger size
  // must therefore come first, and no thumbnail is written when the share copy fails.
  WriteScaledJpeg(*tex, 160, 90, ThumbnailPath());
}

nuvo::Routine ScreenCapture::ShareCamera(nuvo::Ref<Camera> cam, std::string filePath) {
  co_await nuvo::EndOfFrame{};
  // The camera is resolved and used before the next wait. From then on only tex is needed, so the
  // camera may disappear without harm to the picture.
  std::unique_ptr<Texture2D> tex = ReadCamera(cam.Get());
  if (!tex) co_return;
  co_await nuvo::NextFrame{};
  const int screenWidth = nuvo::Screen::Width();
  const int screenHeight = nuvo::Screen::Height();
  const auto [w, h] = ShareSize(screenWidth, screenHeight, kShareWidth);
  if (!WriteScaledJpeg(*tex, w, h, filePath)) co_return;
  // Computed from the screen size, not from the reduced copy, so the rounding of the first step
  // does not carry over into the thumbnail's height.
  const auto [tw, th] = ShareSize(screenWidth, screenHeight, kThumbWidth);
  WriteScaledJpeg(*tex, tw, th, ThumbnailPath());
}

nuvo::Routine ScreenCapture::SavePhoto(nuvo::Ref<Camera> cam, PhotoCallback callback) {
  co_await nuvo::EndOfFrame{};
  std::unique_ptr<Texture2D> tex = ReadCamera(cam.Get());
  if (!tex) co_return;
  co_await nuvo::NextFrame{};
  std::string error;
  const auto bytes = tex->EncodeToJPG(kJpegQuality, &error);
  // The stamp is the time of encoding, one frame after the picture was read.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = PhotoName(local);
  const std::string folder = nuvo::Application::WritableDataPath();
  // The callback runs only after a successful write. On failure the caller hears nothing and the
  // log holds the reason.
  if (!WriteBytes(bytes, error, folder + "/" + name)) co_return;
  // Frees the picture before the callback, which may run for long or take another photo.
  tex.reset();
  if (callback) callback(name, folder);
}

nuvo::Routine ScreenCapture::SaveAllCameras(std::string filePath) {
  co_await nuvo::EndOfFrame{};
  std::unique_ptr<Texture2D> tex = RenderAllCameras();
  if (!tex) co_return;
  co_await nuvo::NextFrame{};
  WritePng(*tex, filePath);
}
