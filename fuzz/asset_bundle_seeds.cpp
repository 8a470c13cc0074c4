// Writes small valid bundles into a folder, as the fuzzer's starting corpus.

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/assets/asset_bundle_writer.h"

// Builds three bundles in memory (one with text only, one with several kinds of asset, one with a
// manifest that names the other two), then writes each as a .seed file. The exit code is 2 for
// wrong usage and 1 when a write failed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  nuvo::Image image(4, 2);
  // The cast keeps the low eight bits, so index 29 would store 261 - 256 = 5.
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
  // The literal must stay a hash that Parse accepts, since the result is dereferenced at once.
  manifest.AddManifest({{"all.assetbundle", *nuvo::Hash128::Parse("0123456789abcdef0123456789abcdef"), {"text.assetbundle"}, ""},
                        {"text.assetbundle", {}, {}, "hd"}});

  int failures = 0;
  // A failed write is counted and the loop goes on, so one bad file does not hold back the rest.
  for (const auto* writer : {&text, &all, &manifest}) {
    std::string error;
    const auto file = folder / (writer->BundleName() + ".seed");
    if (!writer->WriteToFile(file, &error)) {
      std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
