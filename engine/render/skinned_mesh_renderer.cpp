/*
 * Works out where a mesh's vertices lie under its bones, in world units. BindToCurrentPose stores
 * the inverse bone matrices, and Skin combines them with the bones' present matrices. bounds and
 * BuildWorldMesh each run Skin afresh, so nothing is cached and a moved bone shows at the next
 * call. The public arrays may differ in length: Skin and BuildWorldMesh check indices and fall
 * back where an entry is missing.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace nuvo {

void SkinnedMeshRenderer::BindToCurrentPose() {
  bindposes.clear();
  // A missing bone still gets an entry, which keeps bindposes[i] paired with bones[i].
  for (const Ref<Transform>& bone : bones)
    bindposes.push_back(bone ? bone->LocalToWorldMatrix().Inverse() : Matrix4x4::Identity());
}

void SkinnedMeshRenderer::Skin(std::vector<Vector3>& out) const {
  GameObject* object = GetGameObject();
  const Matrix4x4 own = object != nullptr ? Transform::Of(*object)->LocalToWorldMatrix() : Matrix4x4::Identity();
  // Each bone's movement since the bind pose as the three rows of a 3x4 matrix, once per bone
  // rather than once per vertex; a bone that is missing or has no bind pose is not usable.
  struct Rows {
    float r[12];
  };
  const std::size_t boneCount = bones.size();
  std::vector<Rows> skin(boneCount);
  std::vector<std::uint8_t> usable(boneCount, 0);
  for (std::size_t b = 0; b < boneCount; ++b) {
    if (!bones[b] || b >= bindposes.size()) continue;
    // Applied right to left: object space to world, world to the bone's bind space, and back to
    // world with the bone's present matrix. With the object at x 2 and a bone bound at 5 and now
    // at 6, a vertex at 1 goes to 3, then -2, then 4.
    const Matrix4x4 m = bones[b]->LocalToWorldMatrix() * bindposes[b] * own;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) skin[b].r[row * 4 + column] = m.m[row][column];
    usable[b] = 1;
  }
  out.resize(vertices.size());
  const std::size_t weighted = std::min(vertices.size(), boneWeights.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const float x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
    float ox = 0, oy = 0, oz = 0, total = 0;
    if (i < weighted) {
      const BoneWeight& w = boneWeights[i];
      for (std::size_t k = 0; k < 4; ++k) {
        const float weight = w.weight[k];
        const auto bone = static_cast<std::size_t>(w.boneIndex[k]);
        // Written as a negation so that a NaN weight is skipped too.
        if (!(weight > 0) || bone >= boneCount || !usable[bone]) continue;  // a negative index wraps past boneCount
        const float* s = skin[bone].r;
        ox += weight * (s[0] * x + s[1] * y + s[2] * z + s[3]);
        oy += weight * (s[4] * x + s[5] * y + s[6] * z + s[7]);
        oz += weight * (s[8] * x + s[9] * y + s[10] * z + s[11]);
        total += weight;
      }
    }
    // Dividing by the weights actually used keeps a vertex from being pulled towards the world
    // origin when they sum to less than 1, such as 0.75 after a bone was skipped.
    out[i] = total > 0 ? Vector3{ox / total, oy / total, oz / total} : own.MultiplyPoint3x4(vertices[i]);
  }
}

Bounds SkinnedMeshRenderer::bounds() const {
  std::vector<Vector3> skinned;
  Skin(skinned);
  if (skinned.empty()) return {};
  // Seeded with a real vertex, so the world origin is not drawn into the box.
  Bounds box(skinned.front(), {});
  for (const Vector3& v : skinned) box.Encapsulate(v);
  return box;
}

void SkinnedMeshRenderer::BuildWorldMesh(UIMesh& out) const {
  std::vector<Vector3> skinned;
  Skin(skinned);
  const Color32 tint = Color32::From(color);
  // The mesh may already hold other geometry: with 10 vertices in it, this renderer's index 2
  // becomes 12.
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
