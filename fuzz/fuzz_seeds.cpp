// Writes the starting corpus of every fuzz target into CORPUS_FOLDER/<target>/, made with the
// formats' own writers so that the seeds follow the formats when they change.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_bundle_writer.h"
#include "engine/image/bitmap.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void WriteSeed(const fs::path& folder, const std::string& name, std::string_view bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    ++failures;
  }
}

void AssetBundleSeeds(const fs::path& folder) {
  fs::create_directories(folder);
  nuvo::Bitmap image(4, 2);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 9);

  nuvo::AssetBundleWriter text("text.assetbundle");
  text.AddTextAsset("Assets/Resources/a.txt", std::string_view("hello"));
  text.AddTextAsset("Assets/Resources/b.bytes", std::string_view(""));

  nuvo::AssetBundleWriter all("all.assetbundle");
  all.AddTextAsset("Assets/Resources/GameScripts/Main.lua.txt", std::string_view("return {}"));
  all.AddTexture("Assets/Resources/UI/Atlas.png", image);
  all.AddSprite("Assets/Resources/UI/Atlas.png", "a0", nuvo::Rect{0, 0, 2, 2});
  all.AddSprite("Assets/Resources/UI/Atlas.png", "a1", nuvo::Rect{2, 0, 2, 2});
  all.AddPrefab("Assets/Resources/UI/P.prefab", R"({"name":"P","children":[]})");
  all.AddMaterial("Assets/Resources/M.mat", nuvo::MaterialDescriptor{"S", {{"_C", nuvo::Color{1, 0, 0, 1}}}, {{"_F", 2}}});
  all.AddShader("Assets/Resources/S.shader", "S");

  nuvo::AssetBundleWriter manifest("AssetBundles");
  manifest.AddManifest({{"all.assetbundle", *nuvo::Hash128::Parse("0123456789abcdef0123456789abcdef"), {"text.assetbundle"}, ""},
                        {"text.assetbundle", {}, {}, "hd"}});

  for (const auto* writer : {&text, &all, &manifest}) {
    std::string error;
    const fs::path file = folder / (writer->BundleName() + ".seed");
    if (!writer->WriteToFile(file, &error)) {
      std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
      ++failures;
    }
  }
}

void SettingsSeeds(const fs::path& folder) {
  WriteSeed(folder, "runner.json",
            R"({"platform": "Android", "network": "carrier", "data": "/var/tmp/holdfasts-data",)"
            R"( "server": "https://update.example", "fps": 30, "patch": true})");
  WriteSeed(folder, "addresses.json",
            R"({"app_url": "https://www.example/share/", "ab_url": "http://cdn.example", "timeout": 2.5,)"
            R"( "answer": "ok:2", "frames": 120, "extra": {"nested": [1, null, "x\u00e4"]}})");
  WriteSeed(folder, "empty.json", "{}");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path corpus = argv[1];
  AssetBundleSeeds(corpus / "asset_bundle");
  SettingsSeeds(corpus / "settings");
  return failures == 0 ? 0 : 1;
}
