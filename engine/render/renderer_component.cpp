/*
 * Keeps one process-wide list that constructors join and destructors leave, and hands out a
 * filtered, sorted copy of it for drawing.
 */
#include "engine/render/renderer_component.h"

#include <algorithm>

#include "engine/render/world_drawing.h"

namespace nuvo {
namespace {

// Every live renderer, in creation order.
std::vector<RendererComponent*>& Renderers() {
  static std::vector<RendererComponent*> renderers;
  return renderers;
}

}  // namespace

RendererComponent::RendererComponent() {
  Renderers().push_back(this);
  WorldDrawing::Install();
}

RendererComponent::~RendererComponent() { std::erase(Renderers(), this); }

std::vector<RendererComponent*> RendererComponent::AllRenderers() {
  std::vector<RendererComponent*> out;
  for (RendererComponent* r : Renderers())
    if (r->IsActiveAndEnabled()) out.push_back(r);
  // The sort must be stable so that equal orders keep the list's creation order: orders 1, 0, 1
  // come out second, first, third.
  std::stable_sort(out.begin(), out.end(),
                   [](const RendererComponent* a, const RendererComponent* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

}  // namespace nuvo
