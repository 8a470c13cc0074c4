// The world's renderers against plain peers, in one run:
//   Particles/10000   — a particle system of 10,000 living particles: one frame's simulation (by a
//                       fixed game-time step) and drawing, read back by one pixel;
//   PlainQuads/10000  — the same 10,000 quads (the particles' texture on them) built by hand and drawn
//                       in one batch, nothing simulated;
//   Skinning          — a 2,000-vertex mesh of 64 bones, four weights a vertex, skinned once;
//   PlainBlend        — a plain C loop blending the same vertices by the same 64 matrices.
// Screen 1280x720 on Mesa's llvmpipe; every quad 2 pixels across on both sides, so both draw the
// same number of pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/ui_mesh.h"

namespace {

using namespace nuvo;

void StartRenderer() {
  static const bool started = [] {
    Log::SetConsole(false);
    Screen::SetSize(1280, 720);
    Renderer::Start(RendererOptions{});
    Renderer::WaitReady();
    GameObject::Create("Camera")->AddComponent<Camera>();
    Time::SetFixedStep(1.0 / 60);
    return true;
  }();
  (void)started;
}

void FrameAndSync() {
  FrameLoop::RunFrame();
  Texture2D pixel(1, 1);
  pixel.ReadPixels(Rect{640, 360, 1, 1}, 0, 0);
}

void Particles(benchmark::State& state) {
  StartRenderer();
  GameObject* object = GameObject::Create("Particles");
  auto* particles = object->AddComponent<ParticleSystem>();
  const int count = static_cast<int>(state.range(0));
  particles->maxParticles = count;
  particles->lifetime = 1e9f;  // they all stay alive: the same count every frame
  particles->rate = 0;
  particles->spreadAngle = 180;
  particles->startSpeed = 0.01f;
  // 2 pixels across (72 pixels a world unit at 720 pixels high), as the plain quads are.
  particles->startSize = particles->endSize = 2.0f / 72;
  particles->Emit(count);
  for (auto _ : state) FrameAndSync();
  Destroy(object);
  FrameLoop::RunFrame();
}
BENCHMARK(Particles)->Arg(10000)->Unit(benchmark::kMillisecond);

void PlainQuads(benchmark::State& state) {
  StartRenderer();
  const int count = static_cast<int>(state.range(0));
  const int layer = Renderer::AddLayer(LayerStage::World, [count](const Camera*) {
    UIMesh mesh;
    mesh.vertices.reserve(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
      const float x = 640 + static_cast<float>((i * 37) % 200) - 100;
      const float y = 360 + static_cast<float>((i * 53) % 200) - 100;
      mesh.AddQuad(Rect{x, y, 2, 2}, Rect{0, 0, 1, 1}, Color32{255, 255, 255, 255});
    }
    Renderer::Draw(mesh, DrawState{ParticleSystem::DefaultTexture()});
  });
  for (auto _ : state) FrameAndSync();
  Renderer::RemoveLayer(layer);
}
BENCHMARK(PlainQuads)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr int kBones = 64;
constexpr int kVertices = 2000;

struct SkinScene {
  GameObject* root = nullptr;
  SkinnedMeshRenderer* mesh = nullptr;
};

SkinScene& Scene() {
  static SkinScene scene = [] {
    SkinScene s;
    s.root = GameObject::Create("Skeleton");
    s.mesh = s.root->AddComponent<SkinnedMeshRenderer>();
    s.mesh->SetEnabled(false);  // skinned by hand below, not drawn
    GameObject* parent = s.root;
    for (int b = 0; b < kBones; ++b) {
      parent = GameObject::Create("Bone", parent);
      Transform* bone = Transform::Of(*parent);
      bone->localPosition = {0.1f, 0, 0};
      bone->SetLocalEulerAngles({0, 0, 1});
      s.mesh->bones.emplace_back(bone);
    }
    s.mesh->BindToCurrentPose();
    for (int v = 0; v < kVertices; ++v) {
      s.mesh->vertices.push_back({0.003f * static_cast<float>(v), 0.01f * static_cast<float>(v % 7), 0});
      BoneWeight w;
      for (int k = 0; k < 4; ++k) {
        w.boneIndex[static_cast<std::size_t>(k)] = (v / 31 + k) % kBones;
        w.weight[static_cast<std::size_t>(k)] = 0.25f;
      }
      s.mesh->boneWeights.push_back(w);
    }
    for (int b = 0; b < kBones; ++b) s.mesh->bones[static_cast<std::size_t>(b)]->SetLocalEulerAngles({0, 0, 2});
    return s;
  }();
  return scene;
}

void Skinning(benchmark::State& state) {
  SkinScene& scene = Scene();
  std::vector<Vector3> out;
  for (auto _ : state) {
    scene.mesh->Skin(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Skinning)->Unit(benchmark::kMicrosecond);

// The same blend written as a plain loop over plain arrays: the bones' movement matrices made once,
// then each vertex the weighted sum of four 3x4 products.
void PlainBlend(benchmark::State& state) {
  SkinScene& scene = Scene();
  const auto& mesh = *scene.mesh;
  std::vector<float> verts(kVertices * 3);
  std::vector<int> index(kVertices * 4);
  std::vector<float> weight(kVertices * 4);
  for (int v = 0; v < kVertices; ++v) {
    verts[v * 3] = mesh.vertices[static_cast<std::size_t>(v)].x;
    verts[v * 3 + 1] = mesh.vertices[static_cast<std::size_t>(v)].y;
    verts[v * 3 + 2] = mesh.vertices[static_cast<std::size_t>(v)].z;
    for (int k = 0; k < 4; ++k) {
      index[v * 4 + k] = mesh.boneWeights[static_cast<std::size_t>(v)].boneIndex[static_cast<std::size_t>(k)];
      weight[v * 4 + k] = mesh.boneWeights[static_cast<std::size_t>(v)].weight[static_cast<std::size_t>(k)];
    }
  }
  std::vector<float> out(kVertices * 3);
  for (auto _ : state) {
    float skin[kBones][12];
    for (int b = 0; b < kBones; ++b) {
      const Matrix4x4 m = mesh.bones[static_cast<std::size_t>(b)]->LocalToWorldMatrix() * mesh.bindposes[static_cast<std::size_t>(b)];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) skin[b][r * 4 + c] = m.m[r][c];
    }
    for (int v = 0; v < kVertices; ++v) {
      const float x = verts[v * 3], y = verts[v * 3 + 1], z = verts[v * 3 + 2];
      float ox = 0, oy = 0, oz = 0;
      for (int k = 0; k < 4; ++k) {
        const float* s = skin[index[v * 4 + k]];
        const float w = weight[v * 4 + k];
        ox += w * (s[0] * x + s[1] * y + s[2] * z + s[3]);
        oy += w * (s[4] * x + s[5] * y + s[6] * z + s[7]);
        oz += w * (s[8] * x + s[9] * y + s[10] * z + s[11]);
      }
      out[v * 3] = ox;
      out[v * 3 + 1] = oy;
      out[v * 3 + 2] = oz;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(PlainBlend)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
