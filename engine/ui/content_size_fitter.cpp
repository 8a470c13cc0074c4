/*
 * Sizes a rect transform to the text on the same object, on each axis set to PreferredSize; it
 * does nothing if either component is absent.
 */
#include "engine/ui/content_size_fitter.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace nuvo {

void ContentSizeFitter::SetLayout() {
  GameObject* object = GetGameObject();
  if (object == nullptr) return;
  RectTransform* rt = object->GetComponent<RectTransform>();
  const Text* text = object->GetComponent<Text>();
  if (rt == nullptr || text == nullptr) return;
  const Rect parent = object->Parent() != nullptr ? RectTransform::CanvasRectOf(*object->Parent()) : Rect{};
  // The size delta that gives the wanted size for the anchors' span.
  if (horizontalFit == FitMode::PreferredSize)
    rt->sizeDelta.x = text->PreferredWidth() - (rt->anchorMax.x - rt->anchorMin.x) * parent.width;
  if (verticalFit == FitMode::PreferredSize) {
    // Read after the width is fitted above, since the preferred height depends on it.
    const float width = rt->RectIn(parent).width;
    // Anchors spanning a parent 300 high already give 300, so a text of 120 needs a delta of -180.
    rt->sizeDelta.y = text->PreferredHeight(width) - (rt->anchorMax.y - rt->anchorMin.y) * parent.height;
  }
}

}  // namespace nuvo
