/*
 * Poses a tree of bones and writes a quad for each drawable one into a single mesh. PopulateMesh
 * makes one forward pass: a bone's origin and rotation come from its already placed parent, then
 * its quad is turned around that origin and scaled about the rectangle's pivot. The mesh has one
 * texture, so FirstSprite chooses it for both PopulateMesh and MainTexture, and bones with sprites
 * from other textures are left out.
 */
#include "engine/ui/rig_skeleton.h"

#include <cmath>

#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace nuvo {
namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

struct Placed {
  float x = 0;
  float y = 0;
  float rotation = 0;  // degrees
};

// The texture coordinates of a sprite's rectangle (v up); the whole texture without a sprite.
Rect UvOf(const Sprite* sprite) {
  if (sprite == nullptr || sprite->Texture() == nullptr) return Rect{0, 0, 1, 1};
  const float tw = static_cast<float>(sprite->Texture()->Width());
  const float th = static_cast<float>(sprite->Texture()->Height());
  const Rect& r = sprite->GetRect();
  return Rect{r.x / tw, 1 - (r.y + r.height) / th, r.width / tw, r.height / th};
}

}  // namespace

// Bone order decides: the first bone whose sprite has a texture sets the texture for the whole
// skeleton.
const Sprite* RigSkeleton::FirstSprite() const {
  for (const RigBone& bone : bones)
    if (const auto* sprite = dynamic_cast<const Sprite*>(bone.sprite.Get()); sprite != nullptr && sprite->Texture() != nullptr)
      return sprite;
  return nullptr;
}

void RigSkeleton::PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) {
  const RectTransform* rt = GetGameObject() != nullptr ? GetGameObject()->GetComponent<RectTransform>() : nullptr;
  const Vector2 pivot = rt != nullptr ? rt->pivot : Vector2{0.5f, 0.5f};
  const float px = rect.x + pivot.x * rect.width;
  const float py = rect.y + pivot.y * rect.height;
  const Color32 color = VertexColor();
  const Sprite* first = FirstSprite();
  const Texture2D* texture = first != nullptr ? first->Texture() : nullptr;
  std::vector<Placed> placed(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const RigBone& bone = bones[i];
    // A parent must come before its child; anything else hangs from the pivot.
    const Placed parent = bone.parent >= 0 && static_cast<std::size_t>(bone.parent) < i ? placed[static_cast<std::size_t>(bone.parent)]
                                                                                         : Placed{px, py, 0};
    // The offset is turned by the parent's rotation: at scale 1, an offset of (10, 0) under a
    // parent at 90 degrees puts the child 10 above the parent's origin.
    const float turn = parent.rotation * kDegrees;
    const float ox = bone.offset.x * scale;
    const float oy = bone.offset.y * scale;
    placed[i] = {parent.x + ox * std::cos(turn) - oy * std::sin(turn), parent.y + ox * std::sin(turn) + oy * std::cos(turn),
                 parent.rotation + bone.rotation};

    const auto* sprite = dynamic_cast<const Sprite*>(bone.sprite.Get());
    // This comes after placed[i] is filled, so the children of an undrawn bone still find their
    // parent. A sprite without a texture is skipped too, unless no bone has a texture; then both
    // pointers are null and it draws plain.
    if (sprite != nullptr && sprite->Texture() != texture) continue;  // another texture: not drawn
    const float w = bone.size.x * scale;
    const float h = bone.size.y * scale;
    const float ax = sprite != nullptr ? sprite->PivotX() : 0.5f;
    const float ay = sprite != nullptr ? sprite->PivotY() : 0.5f;
    const Rect uv = UvOf(sprite);
    const float rad = placed[i].rotation * kDegrees;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    // The quad's corners around the bone's origin, rotated, then mirrored about the pivot.
    const float corners[4][2] = {{-ax * w, -ay * h}, {-ax * w, (1 - ay) * h}, {(1 - ax) * w, (1 - ay) * h}, {(1 - ax) * w, -ay * h}};
    // The coordinates follow the corners' order: bottom left, top left, top right, bottom right.
    const float us[4] = {uv.XMin(), uv.XMin(), uv.XMax(), uv.XMax()};
    const float vs[4] = {uv.YMin(), uv.YMax(), uv.YMax(), uv.YMin()};
    // The mesh may already hold vertices, from earlier bones for one, so the indices are offset by
    // its size before this quad is added.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int k = 0; k < 4; ++k) {
      const float x = placed[i].x + corners[k][0] * c - corners[k][1] * s;
      const float y = placed[i].y + corners[k][0] * s + corners[k][1] * c;
      // Scaling comes last, on posed points, so the whole figure flips at once: with px 100 and
      // scaleX_ -1, x 120 lands at 80. One negative scale also reverses the triangles' winding.
      mesh.vertices.push_back({px + scaleX_ * (x - px), py + scaleY_ * (y - py), us[k], vs[k], color});
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

void RigSkeleton::MainTexture(DrawState& state) const {
  if (const Sprite* sprite = FirstSprite()) state.texture = sprite->Texture();
}

}  // namespace nuvo
