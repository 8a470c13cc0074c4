/*
 * Gives each test a scratch folder of its own and drives the tool inside it. MakeFixture lays out
 * the source tree, Build runs the tool over it and insists on success, and ReadTree turns the
 * result into a map that can be compared. Build goes through Run, which tests also call directly
 * when they expect a failure.
 */
#pragma once
// Shared by the content-tool tests: a small resources tree, running the tool, reading trees back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/image/png_codec.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace holdfasts::content::testing {

namespace fs = std::filesystem;

struct RunResult {
  // Stays -1 when there is no exit code, as when the wait in Run yields none.
  int exitCode = -1;
  std::string out;
  std::string err;
};

class ContentToolTest : public ::testing::Test {
 protected:
  ContentToolTest() : dir_("content-tool") {}

  // Only forms the path, without creating anything; an empty argument gives the scratch folder
  // itself.
  fs::path Dir(const std::string& rest = {}) const { return rest.empty() ? dir_.Path() : dir_ / rest; }

  // Runs holdfasts-content with `args`; its output is read back once it ends.
  RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{HOLDFASTS_CONTENT_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    // Numbered by run, so a later run in the same test does not overwrite earlier output.
    const fs::path out = dir_ / ("run-" + std::to_string(runs_) + ".out");
    const fs::path err = dir_ / ("run-" + std::to_string(runs_) + ".err");
    ++runs_;
    holdfasts::test::ChildProcess child(argv, out, err);
    RunResult result;
    result.exitCode = child.Wait(std::chrono::seconds(60)).value_or(-1);
    result.out = holdfasts::test::ReadFileText(out);
    result.err = holdfasts::test::ReadFileText(err);
    return result;
  }

  static std::string Png(int w, int h) {
    nuvo::Bitmap image(w, h);
    // A fixed pattern, so repeated fixtures are identical; the cast wraps at 256, so i = 37 gives
    // 259 - 256 = 3.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    const auto bytes = nuvo::PngCodec::Encode(image);
    return std::string(bytes->begin(), bytes->end());
  }

  // A resources tree with scripts, a split UI folder, a texture with an extra sprite, a prefab and
  // a top-level file; returns its path.
  fs::path MakeFixture(const std::string& name = "src") {
    const fs::path src = dir_ / name;
    dir_.WriteFile(name + "/GameScripts/Lumo/HotfixMain.lua.txt", "local M = {}\nfunction M.Start() end\nreturn M\n");
    dir_.WriteFile(name + "/GameScripts/ui/login.lua.txt", "return { title = \"登录\" }\n");
    // The space in the name is why the rules file quotes it. At 8 by 4 pixels, the "half" sprite's
    // 4 by 4 area fits inside.
    dir_.WriteFile(name + "/UI/Main Panel.png", Png(8, 4));
    dir_.WriteFile(name + "/UI/Login/Panel.prefab", R"({"name":"Panel","components":[]})");
    dir_.WriteFile(name + "/UI/Login/bg.bytes", std::string(3000, 'b'));
    dir_.WriteFile(name + "/Config.json", R"({"server":"x"})");
    // No rule mentions this folder, while README.md is left out by the "exclude" line.
    dir_.WriteFile(name + "/.hidden/skip.txt", "not bundled");
    dir_.WriteFile(name + "/README.md", "not bundled either");
    dir_.WriteFile(name + "/bundle-rules.txt",
                   "# finer bundles\nbundle UI/Login\nexclude README.md\nsprite \"UI/Main Panel.png\" half 0 0 4 4\n"
                   "depends ui/login.assetbundle ui.assetbundle\n");
    return src;
  }

  // Every file under `root` by relative path → its bytes.
  static std::map<std::string, std::string> ReadTree(const fs::path& root) {
    // Paths use '/' on every platform and come out sorted. Folders are not recorded, so an empty
    // one goes unnoticed.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = holdfasts::test::ReadFileText(e.path());
    return out;
  }

  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this method, so the
  // calling test still runs on.
  void Build(const fs::path& src, const fs::path& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"build", src.string(), out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

 private:
  holdfasts::test::TempDir dir_;
  int runs_ = 0;
};

}  // namespace holdfasts::content::testing
