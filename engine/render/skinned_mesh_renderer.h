#pragma once
// A mesh whose vertices follow bones: each vertex is tied to up to four bone transforms with
// weights, and is drawn where the weighted sum of its bones' movements since the bind pose puts
// it (linear blend skinning). `bindposes[i]` takes a point from world units at bind time into bone
// i's own space (the inverse of the bone's local-to-world matrix then). A vertex whose weights sum
// to zero, or that names a bone that is missing, stays where the mesh's own object puts it.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math/color.h"
#include "engine/core/math/matrix4x4.h"
#include "engine/core/math/vector2.h"
#include "engine/core/math/vector3.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/renderer_component.h"

namespace nuvo {

struct BoneWeight {
  std::array<int, 4> boneIndex{0, 0, 0, 0};
  std::array<float, 4> weight{0, 0, 0, 0};
};

class SkinnedMeshRenderer : public RendererComponent {
 public:
  std::vector<Vector3> vertices;          // bind-pose positions, in the renderer object's space
  std::vector<Vector2> uv;                // one per vertex (0..1; none: 0, 0)
  std::vector<std::int32_t> triangles;    // index triples into vertices
  std::vector<BoneWeight> boneWeights;    // one per vertex
  std::vector<Ref<Transform>> bones;
  std::vector<Matrix4x4> bindposes;       // one per bone
  Color color{1, 1, 1, 1};

  // Sets each bone's bind pose from where the bones are now (the inverse of their local-to-world matrices).
  void BindToCurrentPose();

  // The skinned vertices in world units, into `out` (one per vertex).
  void Skin(std::vector<Vector3>& out) const;

  Bounds bounds() const override;
  void BuildWorldMesh(UIMesh& out) const override;
};

}  // namespace nuvo
