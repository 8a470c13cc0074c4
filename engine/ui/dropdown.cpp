/*
 * Keeps the index of the chosen option and, while open, a temporary tree of objects under the
 * canvas from which another can be picked. A click on the dropdown toggles that tree; a click on
 * one of its entries comes back through Pick, which closes it and then sets the value. list_ links
 * the two sides: Show fills it, Hide clears it and IsExpanded reads it.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown_list_entry.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace nuvo {
namespace {

// The object carrying the canvas this object is drawn on.
GameObject* CanvasObjectOf(GameObject* object) {
  // The search starts at the object itself and goes up, so the nearest canvas wins.
  for (GameObject* o = object; o != nullptr; o = o->Parent())
    if (o->GetComponent<Canvas>() != nullptr) return o;
  return nullptr;
}

// A child of `parent` placed at `rect` (canvas units, from the canvas's bottom-left corner).
GameObject* PlacedChild(GameObject* parent, const char* name, const Rect& rect) {
  GameObject* object = GameObject::Create(name, parent);
  auto* rt = object->AddComponent<RectTransform>();
  // With anchors and pivot all at the bottom-left corner, anchoredPosition and sizeDelta are plain
  // position and size. The list starts at the canvas's 0, 0, so its items can use canvas
  // coordinates unchanged.
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {rect.x, rect.y};
  rt->sizeDelta = {rect.width, rect.height};
  return object;
}

}  // namespace

int Dropdown::Clamp(int value) const {
  // Must come before the clamp, whose upper bound would be -1 here, below its lower one. With 3
  // options, 7 becomes 2 and -4 becomes 0.
  if (options.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int value) {
  const int previous = value_;
  SetValueWithoutNotify(value);
  // Compares the clamped value: with 3 options and the last one chosen, SetValue(9) fires nothing.
  if (value_ != previous) onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) {
  value_ = Clamp(value);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) options.push_back(OptionData{text, {}});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

Text* Dropdown::CaptionText() const {
  if (Text* caption = caption_.Get()) return caption;
  GameObject* object = GetGameObject();
  return object != nullptr ? object->GetComponentInChildren<Text>(true) : nullptr;
}

void Dropdown::RefreshShownValue() {
  // Clamps again because options is public and may have shrunk since value_ was set.
  if (Text* caption = CaptionText())
    caption->SetText(options.empty() ? std::string() : options[static_cast<std::size_t>(Clamp(value_))].text);
}

bool Dropdown::IsExpanded() const { return list_.Get() != nullptr && list_.Get()->ActiveSelf(); }

void Dropdown::Show() {
  GameObject* object = GetGameObject();
  if (IsExpanded() || options.empty() || object == nullptr || !CanvasGroup::AllowsInteraction(*object)) return;
  GameObject* canvasObject = CanvasObjectOf(object);
  const Canvas* canvas = canvasObject != nullptr ? canvasObject->GetComponent<Canvas>() : nullptr;
  if (canvas == nullptr) return;
  // Drawn last on the canvas, so over everything: a blocker over the whole canvas, then the options
  // one under the other below the dropdown, each its own height.
  const Rect area = canvas->CanvasSize();
  const Rect own = RectTransform::CanvasRectOf(*object);
  GameObject* list = PlacedChild(canvasObject, "Dropdown List", Rect{0, 0, area.width, area.height});
  list_ = list;
  // Its index stays at the default -1, which Pick takes as a click outside the options.
  auto* blocker = list->AddComponent<DropdownListEntry>();
  blocker->owner = this;
  // Hit tests look at graphics, so the blocker needs an image to catch clicks even though it is
  // fully transparent.
  list->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0});
  for (std::size_t i = 0; i < options.size(); ++i) {
    // y grows upwards: a dropdown at y 300 and 30 high puts its first option at 270, the second at
    // 240.
    const Rect rect{own.x, own.y - own.height * static_cast<float>(i + 1), own.width, own.height};
    GameObject* item = PlacedChild(list, "Item", rect);
    auto* image = item->AddComponent<Image>();
    image->SetColor(static_cast<int>(i) == value_ ? Color{0.85f, 0.9f, 1, 1} : Color{1, 1, 1, 1});
    if (Object* sprite = options[i].image.Get()) image->SetSprite(sprite);
    auto* entry = item->AddComponent<DropdownListEntry>();
    entry->owner = this;
    entry->index = static_cast<int>(i);
    GameObject* label = GameObject::Create("Item Label", item);
    label->AddComponent<RectTransform>()->Stretch();
    auto* text = label->AddComponent<Text>();
    text->SetText(options[i].text);
    text->SetColor(Color{0.1f, 0.1f, 0.1f, 1});
    text->SetAlignment(TextAnchor::MiddleLeft);
    text->SetRaycastTarget(false);
    if (const Text* caption = CaptionText()) text->SetFontSize(caption->FontSize());
  }
}

void Dropdown::Hide() {
  GameObject* list = list_.Get();
  // Cleared before the object is touched, so a repeated Hide, as from OnDisable and then
  // OnDestroy, returns early.
  list_ = nullptr;
  if (list == nullptr) return;
  list->SetActive(false);  // out of this frame's hit tests already
  Destroy(list);
}

void Dropdown::Pick(int index) {
  // Closed first, so listeners of onValueChanged already find the dropdown collapsed.
  Hide();
  if (index >= 0) SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (IsExpanded())
    Hide();
  else
    Show();
}

}  // namespace nuvo
