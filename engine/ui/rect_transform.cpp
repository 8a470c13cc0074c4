/*
 * Resolves a control's rectangle by walking up its parents to the nearest canvas, or to the top
 * when there is none. On the way back down each RectTransform applies RectIn to its parent's
 * result. Nothing is cached here, so a changed anchor shows at the next call.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace nuvo {

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

Rect RectTransform::RectIn(const Rect& parent) const {
  const float minX = parent.x + anchorMin.x * parent.width;
  const float minY = parent.y + anchorMin.y * parent.height;
  const float maxX = parent.x + anchorMax.x * parent.width;
  const float maxY = parent.y + anchorMax.y * parent.height;
  const float width = maxX - minX + sizeDelta.x;
  const float height = maxY - minY + sizeDelta.y;
  // In a parent from 0 to 200 with anchors 0 and 1, pivot 0.5, size delta -20 and position 5, the
  // width is 180, the pivot lies at 105 and the left edge at 15.
  const float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  const float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  return Rect{pivotX - pivot.x * width, pivotY - pivot.y * height, width, height};
}

Rect RectTransform::CanvasRect() const {
  const GameObject* object = GetGameObject();
  return object != nullptr ? CanvasRectOf(*object) : Rect{};
}

Rect RectTransform::CanvasRectOf(const GameObject& object) {
  // The canvas is tested first, so a RectTransform on the canvas object itself has no say.
  if (const Canvas* canvas = object.GetComponent<Canvas>()) return canvas->CanvasSize();
  const GameObject* parent = object.Parent();
  const Rect parentRect = parent != nullptr ? CanvasRectOf(*parent) : Rect{};
  if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->RectIn(parentRect);
  return parentRect;
}

}  // namespace nuvo
