#pragma once
// Fixture of the capture tests: a clean engine, a writable data folder of its own, a screen size,
// and helpers that read back what the capture wrote.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/pixel_source.h"
#include "engine/assets/texture2d.h"
#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace holdfasts::testing {

// What a written image file holds: its encoding by content (not by name) and its size.
struct ImageFile {
  std::string kind;  // "JPEG", "PNG" or "?"
  int width = 0;
  int height = 0;
};

inline ImageFile ReadImageFile(const std::filesystem::path& path) {
  const std::string text = holdfasts::test::ReadFileText(path);
  ImageFile file;
  if (text.size() > 3 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xD8)
    file.kind = "JPEG";
  else if (text.rfind("\x89PNG", 0) == 0)
    file.kind = "PNG";
  else
    file.kind = "?";
  nuvo::Texture2D tex(1, 1);
  if (tex.LoadImage(std::vector<std::uint8_t>(text.begin(), text.end()))) {
    file.width = tex.Width();
    file.height = tex.Height();
  }
  return file;
}

// Stands in for the renderer's read-back: a picture of the current target's size whose pixels tell
// their position, and a count of the reads.
class FakeScreen : public nuvo::PixelSource {
 public:
  int TargetWidth() const override {
    return nuvo::RenderTexture::Active() ? nuvo::RenderTexture::Active()->Width() : nuvo::Screen::Width();
  }
  int TargetHeight() const override {
    return nuvo::RenderTexture::Active() ? nuvo::RenderTexture::Active()->Height() : nuvo::Screen::Height();
  }
  bool Read(int x, int y, int width, int height, std::vector<std::uint8_t>& out, std::string*) override {
    ++reads;
    out.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        std::uint8_t* p = out.data() + (std::size_t(row) * std::size_t(width) + std::size_t(col)) * 4;
        p[0] = std::uint8_t((x + col) * 255 / TargetWidth());
        p[1] = std::uint8_t((y + row) * 255 / TargetHeight());
        p[2] = 128;
        p[3] = 255;
      }
    return true;
  }
  int reads = 0;
};

class CaptureTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    writable_ = nuvo::Application::WritableDataPath();
    nuvo::Application::SetWritableDataPath(data.Path().string());
  }
  void TearDown() override {
    nuvo::Application::SetWritableDataPath(writable_);
    nuvo::Screen::SetSize(nuvo::Screen::kDefaultWidth, nuvo::Screen::kDefaultHeight);
    EngineTest::TearDown();
  }
  static void RunFrames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }
  // The names of the files in the writable data folder.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string Data(const std::string& name) const { return (data / name).string(); }
  int ErrorLines() const { return CountLines(nuvo::LogType::Error) + CountLines(nuvo::LogType::Exception); }

  holdfasts::test::TempDir data{"capture"};

 private:
  std::string writable_;
};

}  // namespace holdfasts::testing
