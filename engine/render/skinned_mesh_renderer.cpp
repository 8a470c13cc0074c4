#include "engine/render/skinned_mesh_renderer.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace nuvo {

void SkinnedMeshRenderer::BindToCurrentPose() {
  bindposes.clear();
  for (const Ref<Transform>& bone : bones)
    bindposes.push_back(bone ? bone->LocalToWorldMatrix().Inverse() : Matrix4x4::Identity());
}

void SkinnedMeshRenderer::Skin(std::vector<Vector3>& out) const {
  GameObject* object = GetGameObject();
  const Matrix4x4 own = object != nullptr ? Transform::Of(*object)->LocalToWorldMatrix() : Matrix4x4::Identity();
  // Each bone's movement since the bind pose, once per bone rather than once per vertex.
  std::vector<Matrix4x4> skin(bones.size());
  std::vector<bool> usable(bones.size(), false);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    if (!bones[b] || b >= bindposes.size()) continue;
    skin[b] = bones[b]->LocalToWorldMatrix() * bindposes[b] * own;
    usable[b] = true;
  }
  out.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vector3& v = vertices[i];
    Vector3 sum;
    float total = 0;
    if (i < boneWeights.size()) {
      const BoneWeight& w = boneWeights[i];
      for (int k = 0; k < 4; ++k) {
        const float weight = w.weight[static_cast<std::size_t>(k)];
        const int bone = w.boneIndex[static_cast<std::size_t>(k)];
        if (!(weight > 0) || bone < 0 || static_cast<std::size_t>(bone) >= bones.size() || !usable[static_cast<std::size_t>(bone)])
          continue;
        sum = sum + skin[static_cast<std::size_t>(bone)].MultiplyPoint3x4(v) * weight;
        total += weight;
      }
    }
    out[i] = total > 0 ? sum / total : own.MultiplyPoint3x4(v);
  }
}

Bounds SkinnedMeshRenderer::bounds() const {
  std::vector<Vector3> skinned;
  Skin(skinned);
  if (skinned.empty()) return {};
  Bounds box(skinned.front(), {});
  for (const Vector3& v : skinned) box.Encapsulate(v);
  return box;
}

void SkinnedMeshRenderer::BuildWorldMesh(UIMesh& out) const {
  std::vector<Vector3> skinned;
  Skin(skinned);
  const Color32 tint = Color32::From(color);
  const auto base = static_cast<std::uint32_t>(out.vertices.size());
  for (std::size_t i = 0; i < skinned.size(); ++i) {
    const Vector2 t = i < uv.size() ? uv[i] : Vector2{};
    out.vertices.push_back({skinned[i].x, skinned[i].y, t.x, t.y, tint});
  }
  // Only whole triangles whose three indices name vertices.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const std::int32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    const auto n = static_cast<std::int32_t>(skinned.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    out.indices.insert(out.indices.end(), {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(b),
                                           base + static_cast<std::uint32_t>(c)});
  }
}

}  // namespace nuvo
