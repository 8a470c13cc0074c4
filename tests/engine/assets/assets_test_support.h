/*
 * Gives asset tests known input and cleans up after them. TempDir and ErrorLines do their work in
 * constructor and destructor, so a test holds them as locals or members for as long as it needs
 * the folder or the log receiver. SampleWriter fills a new writer on each call, using Checker for
 * its texture, so callers can build or extend it independently.
 */
#pragma once
// Shared fixtures of the asset tests: a temporary folder, a log-error counter, a sample bundle.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/log.h"
#include "engine/image/bitmap.h"

namespace nuvo::testing_support {

// A fresh folder, removed when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvo-assets-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer; path_
    // stays empty if it fails.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal in ec rather than throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Collects the error lines logged while it lives.
class ErrorLines {
 public:
  ErrorLines() {
    id_ = Log::AddReceiver([this](const std::string& text, const std::string&, LogType type) {
      if (type == LogType::Error) lines.push_back(text);
    });
  }
  // The receiver captured this, so it must be gone before lines is destroyed; the destructor body
  // runs before the members go.
  ~ErrorLines() { Log::RemoveReceiver(id_); }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

// Draws 2x2 blocks in the first channel and the position in the others, so up to 16x16 no two
// pixels match and a flipped or shifted image shows. Pixel (5, 3): 2 + 1 is odd, giving 10, 80,
// 48, 205.
inline Bitmap Checker(int w, int h) {
  Bitmap image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      const bool on = ((x / 2) + (y / 2)) % 2 == 0;
      p[0] = on ? 255 : 10;
      p[1] = static_cast<std::uint8_t>(x * 16);
      p[2] = static_cast<std::uint8_t>(y * 16);
      p[3] = static_cast<std::uint8_t>(200 + x);
    }
  }
  return image;
}

// One asset of every type.
inline AssetBundleWriter SampleWriter() {
  AssetBundleWriter w("ui/login.assetbundle");
  w.AddTextAsset("Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt", std::string_view("return {}\n"));
  w.AddTextAsset("Assets/Resources/AssetsMap.bytes", std::string_view("ui/login.assetbundle|UI/Atlas.png\n"));
  w.AddTexture("Assets/Resources/UI/Atlas.png", Checker(8, 4));
  w.AddSprite("Assets/Resources/UI/Atlas.png", "atlas_0", Rect{0, 0, 4, 4});
  // The two sprites split the 8x4 texture into halves, columns 0 to 3 and 4 to 7.
  w.AddSprite("Assets/Resources/UI/Atlas.png", "atlas_1", Rect{4, 0, 4, 4}, 0.0f, 1.0f);
  w.AddPrefab("Assets/Resources/UI/Panel.prefab", R"({"name":"Panel","components":[],"children":[]})");
  w.AddMaterial("Assets/Resources/Materials/Flow.mat",
                MaterialDescriptor{"UI/Flowlight", {{"_FlowlightColor", Color{1, 0.5f, 0.25f, 1}}}, {{"_Power", 0.75f}}});
  w.AddShader("Assets/Resources/Shaders/Flow.shader", "UI/Flowlight");
  return w;
}

}  // namespace nuvo::testing_support
