// Frame costs of the headless renderer on Mesa's llvmpipe, each frame read back by one pixel so that
// the rasteriser's work is inside the measurement:
//   EmptyFrame   — no camera, no canvas: the screen cleared and shown (the floor of every frame);
//   LoginFrame   — the login scene of the built-in resources (its canvas, panel, labels, button);
//   ChineseLabels/N — N short Chinese labels shaped, laid out and drawn in one frame;
//   FreeTypeGlyphs/N — FreeType rendering the same labels' glyphs to bitmaps, no shaping, no drawing.
// Screen 1920x1080 for the frames; the labels' glyphs are in the atlas after the first iteration.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render/frame_bench_support.h"
#include "engine/assets/resources.h"
#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/component_types.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/text_layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_component_types.h"

namespace {

const std::vector<std::string> kWords = {"正在启动", "获取版本文件", "更新资源文件", "加载资源文件", "提示",
                                         "确定取消", "网络异常请重试", "进入游戏", "微信登录", "初始化场景"};

class Inert : public nuvo::Behaviour {};

using frame_bench::FrameAndSync;
using frame_bench::Fastest;
using frame_bench::StartRenderer;

void EmptyFrame(benchmark::State& state) {
  StartRenderer();
  for (auto _ : state) FrameAndSync();
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

void LoginFrame(benchmark::State& state) {
  StartRenderer();
  std::ifstream file(std::string(HOLDFASTS_SOURCE_DIR) + "/app/resources/Scenes/LogInScene.scene.json");
  std::stringstream text;
  text << file.rdbuf();
  nuvo::SceneManager::Get().SetSceneSource([&](const std::string&) -> std::optional<std::string> { return text.str(); });
  // The scene's script, log capture and platform hub take no part in drawing: they stand in as nothing.
  for (const char* type : {"OutLog", "LuaBehaviour", "PlatformWrapper"}) nuvo::ComponentTypes::Register<Inert>(type);
  const bool loaded = nuvo::SceneManager::Get().LoadSceneNow("LogInScene");
  if (!loaded) state.SkipWithError("the login scene did not load");
  // What the login script writes into its label.
  if (auto* title = nuvo::GameObject::Find("LogInScene/Title"))
    title->GetComponent<nuvo::Text>()->SetText(
        "Login screen (content B): CUR_APP_VERSION=1.0.1 LOCAL_VERSION=4 PERMISSION_VERSION=0 "
        "CLOSE_WECHATPAY=nil HOTUPDATE_DOWNLOAD_URL=http://127.0.0.1:8080/service/newGameVersion/getNewVersion");
  FrameAndSync();
  // The frame shows the screen: the button's blue below the panel's middle, not the black of no camera.
  nuvo::Texture2D probe(1, 1);
  probe.ReadPixels(nuvo::Rect{960, 790, 1, 1}, 0, 0);
  if (probe.GetPixel(0, 0).b < 0.2f) state.SkipWithError("the login scene did not draw");
  for (auto _ : state) FrameAndSync();
  nuvo::SceneManager::Get().Reset();
  nuvo::ComponentDispatcher::Get().FlushDestroyed();
}
BENCHMARK(LoginFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

void ChineseLabels(benchmark::State& state) {
  StartRenderer();
  nuvo::Font& font = *nuvo::Font::Default();
  const int count = static_cast<int>(state.range(0));
  nuvo::UIMesh mesh;
  nuvo::DrawState draw;
  draw.glTexture = nuvo::GlyphAtlas::Get().Texture();
  const int layer = nuvo::Renderer::AddLayer(nuvo::LayerStage::Overlay, [&](const nuvo::Camera*) {
    mesh.Clear();
    nuvo::TextSettings settings;
    settings.fontSize = 20;
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>((i % 12) * 160);
      const float y = static_cast<float>((i / 12) % 40 * 27);
      nuvo::TextLayout::Build(font, kWords[static_cast<std::size_t>(i) % kWords.size()], settings,
                              nuvo::Rect{x, y, 160, 27}, mesh);
    }
    nuvo::Renderer::Draw(mesh, draw);
  });
  FrameAndSync();
  for (auto _ : state) FrameAndSync();
  nuvo::Renderer::RemoveLayer(layer);
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ChineseLabels)->Arg(1000)->Unit(benchmark::kMillisecond);

void FreeTypeGlyphs(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Face(library, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, &face);
  FT_Set_Pixel_Sizes(face, 0, 20);
  // The code points of the same labels, in order.
  std::vector<FT_UInt> glyphs;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const std::string& word = kWords[static_cast<std::size_t>(i) % kWords.size()];
    for (std::size_t at = 0; at < word.size();) {
      const auto c = static_cast<unsigned char>(word[at]);
      const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(word[at + k]) & 0x3F);
      glyphs.push_back(FT_Get_Char_Index(face, code));
      at += static_cast<std::size_t>(length);
    }
  }
  for (auto _ : state)
    for (FT_UInt g : glyphs) {
      FT_Load_Glyph(face, g, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FreeTypeGlyphs)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
