// Script registration of ScreenCapture: its four operations, its counter, and CaptureMethod.

#include "capture/screen_capture_lua.h"

#include "capture/screen_capture.h"
#include "engine/assets/texture2d.h"
#include "engine/io/script_path_guard.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"

// The two operations that take a path from the script are wrapped in lambdas that ask the guard
// first. GetScreenshot and SaveCameraTexture are bound directly, as neither takes a path.
void RegisterScreenCaptureLua() {
  // Each name is listed by hand, so a method added to the enum needs a line here before scripts
  // can name it.
  nuvo::LuaEnum<CaptureMethod>("CaptureMethod")
      .Value("AppCapture_Asynch", CaptureMethod::AppCapture_Asynch)
      .Value("AppCapture_Synch", CaptureMethod::AppCapture_Synch)
      .Value("ReadPixels_Asynch", CaptureMethod::ReadPixels_Asynch)
      .Value("ReadPixels_Synch", CaptureMethod::ReadPixels_Synch)
      .Value("RenderToTex_Asynch", CaptureMethod::RenderToTex_Asynch)
      .Value("RenderToTex_Synch", CaptureMethod::RenderToTex_Synch)
      .Value("ReadCameraInShare_Asynch", CaptureMethod::ReadCameraInShare_Asynch)
      .Value("ReadCameraInSave_Asynch", CaptureMethod::ReadCameraInSave_Asynch);
  nuvo::LuaClass<ScreenCapture> cls("ScreenCapture");
  cls.Base<nuvo::Behaviour>();
  // Bound by address, not by its current value, since NextTempFileName keeps changing it.
  cls.StaticField("tempFileCount", &ScreenCapture::tempFileCount)
      // The files a script names stay inside the writable data folder (nuvo::ScriptPathGuard).
      .Method("SaveScreenshot",
              [](ScreenCapture& self, CaptureMethod method, const std::string& filePath) {
                // A refused path ends the call before any routine starts or picture is taken. The
                // lambda returns nothing in either case.
                if (nuvo::ScriptPathGuard::Allows("SaveScreenshot", filePath, nuvo::ScriptPathGuard::Access::Write))
                  self.SaveScreenshot(method, filePath);
              })
      .Method("GetScreenshot", &ScreenCapture::GetScreenshot)
      .Method("SaveCameraTextureInShare",
              [](ScreenCapture& self, const std::string& filePath, nuvo::Camera* cam) {
                // Covers the path named by the script; the thumbnail goes to ThumbnailPath, which
                // no argument changes.
                if (nuvo::ScriptPathGuard::Allows("SaveCameraTextureInShare", filePath,
                                                  nuvo::ScriptPathGuard::Access::Write))
                  self.SaveCameraTextureInShare(filePath, cam);
              })
      .Method("SaveCameraTexture", &ScreenCapture::SaveCameraTexture);
}
