// The hub's screen-capture entry points and QR operations: the capture runs on the component of
// "ScreenCaput"; QR codes are made and read inside the host.

#include <stdexcept>
#include <string>

#include "capture/screen_capture.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/image/qr_codec.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "platform/platform_wrapper.h"

namespace {

constexpr int kQrTextureSize = 256;

std::string SharePath() { return nuvo::Application::WritableDataPath() + "/Screenshot.png"; }

}  // namespace

ScreenCapture& PlatformWrapper::EnsureScreenCapture() {
  if (!_screenCapture) {
    nuvo::GameObject* object = nuvo::GameObject::Create("ScreenCaput");
    nuvo::DontDestroyOnLoad(object);
    _screenCapture = object->AddComponent<ScreenCapture>();
  }
  return *_screenCapture;
}

void PlatformWrapper::CaptureScreenshot() {
  EnsureScreenCapture().SaveScreenshot(CaptureMethod::ReadPixels_Asynch, SharePath());
}

void PlatformWrapper::CaptureCamreaTextureInShare(nuvo::Camera* cam) {
  EnsureScreenCapture().SaveCameraTextureInShare(SharePath(), cam);
}

// The camera is accepted and not used: the photo itself is taken by the component's SaveCameraTexture.
void PlatformWrapper::CaptureCamreaTextureInSave(nuvo::Ref<nuvo::Camera> /*cam*/) { EnsureScreenCapture(); }

std::vector<nuvo::Color32> PlatformWrapper::Encode(const std::string& textForEncoding, int width, int height) {
  std::string error;
  const std::optional<nuvo::Bitmap> picture = nuvo::QrCodec::Encode(textForEncoding, width, height, &error);
  if (!picture) throw std::runtime_error(error);
  std::vector<nuvo::Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = picture->pixels.data() + i * 4;
    pixels[i] = nuvo::Color32{p[0], p[1], p[2], p[3]};
  }
  return pixels;
}

std::shared_ptr<nuvo::Texture2D> PlatformWrapper::GenQrTexture(const std::string& content) {
  auto texture = std::make_shared<nuvo::Texture2D>(kQrTextureSize, kQrTextureSize, "QR code");
  const std::vector<nuvo::Color32> pixels = Encode(content, texture->Width(), texture->Height());
  for (int y = 0; y < texture->Height(); ++y)
    for (int x = 0; x < texture->Width(); ++x)
      texture->SetPixel(x, y, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(texture->Width()) +
                                     static_cast<std::size_t>(x)]
                                  .ToColor());
  texture->Apply();
  return texture;
}

std::optional<std::string> PlatformWrapper::GetContentFromQr(nuvo::Image* img) {
  if (img == nullptr) throw std::invalid_argument("GetContentFromQr needs an image control");
  // The sprite shown: the override sprite when one is set. Its whole texture is read, also when the
  // sprite is only part of it.
  auto* sprite = dynamic_cast<nuvo::Sprite*>(img->OverrideSprite());
  if (sprite == nullptr) sprite = dynamic_cast<nuvo::Sprite*>(img->Sprite());
  if (sprite == nullptr) throw std::invalid_argument("the image shows no sprite to read a QR code from");
  const nuvo::Texture2D* texture = sprite->Texture();
  if (texture == nullptr) throw std::runtime_error("the sprite's texture cannot be read: it was unloaded");
  return nuvo::QrCodec::Decode(texture->GetImage());
}
