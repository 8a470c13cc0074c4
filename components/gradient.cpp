#include "components/gradient.h"

#include <vector>

using nuvo::Color32;

void Gradient::ModifyMesh(nuvo::UIMesh& mesh) {
  if (!IsActiveAndEnabled() || mesh.vertices.empty()) return;
  std::vector<nuvo::UIVertex>& vertices = mesh.vertices;
  float maxY = vertices[0].y;
  float minY = maxY;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (vertices[i].y > maxY)
      maxY = vertices[i].y;
    else if (vertices[i].y < minY)
      minY = vertices[i].y;
  }
  const float height = maxY - minY;
  for (nuvo::UIVertex& vertex : vertices) {
    // A flat mesh has no height to spread over: every vertex takes the bottom's colour (0/0 would be
    // NaN, which no colour conversion may see).
    const float t = height > 0 ? (vertex.y - minY) / height : 0.0f;
    vertex.color = CenterColor(bottomColor, topColor, t);
  }
}

Color32 Gradient::CenterColor(Color32 bc, Color32 tc, float time) const {
  if (center == 0) return bc;
  if (center == 1) return tc;
  const Color32 mid = Color32::Lerp(bottomColor, topColor, 0.5f);
  if (time < center) return Color32::Lerp(bottomColor, mid, time / center);
  return Color32::Lerp(mid, topColor, (time - center) / (1 - center));
}
