#pragma once
// The geometry a UI control draws: vertices and triangles as index triples. Vertex positions are
// target pixels with y growing upwards from the bottom-left corner (so "top" is the greatest y);
// texture coordinates have v = 0 at the picture's bottom row. Mesh effects (a gradient) rewrite
// the vertices before the mesh is drawn.

#include <cstdint>
#include <vector>

#include "engine/assets/rect.h"
#include "engine/core/math/color32.h"

namespace nuvo {

struct UIVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  Color32 color;
};

struct UIMesh {
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // Two triangles over `rect` (x, y its bottom-left corner), texture coordinates over `uv` likewise.
  void AddQuad(const Rect& rect, const Rect& uv, Color32 color) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({rect.XMin(), rect.YMin(), uv.XMin(), uv.YMin(), color});
    vertices.push_back({rect.XMin(), rect.YMax(), uv.XMin(), uv.YMax(), color});
    vertices.push_back({rect.XMax(), rect.YMax(), uv.XMax(), uv.YMax(), color});
    vertices.push_back({rect.XMax(), rect.YMin(), uv.XMax(), uv.YMin(), color});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
};

}  // namespace nuvo
