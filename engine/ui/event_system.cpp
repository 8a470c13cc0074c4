#include "engine/ui/event_system.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/traced_error.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/ui_drawing.h"

namespace nuvo {
namespace {

std::map<int, PointerEventData>& Pointers() {
  static std::map<int, PointerEventData> pointers;
  return pointers;
}

// The first component of the object or an ancestor that implements the handler.
template <class Handler>
GameObject* HandlerObject(GameObject* object) {
  for (GameObject* o = object; o != nullptr; o = o->Parent())
    for (const auto& c : o->Components())
      if (dynamic_cast<Handler*>(c.get()) != nullptr && c->IsActiveAndEnabled()) return o;
  return nullptr;
}

// Calls every enabled handler component of that object (not its ancestors). A handler that fails (a
// script listener's error) is logged as one exception line naming the event and the object, and ends
// this event's dispatch; the event system goes on with the next event and action.
template <class Handler, class Call>
void Execute(GameObject* object, const char* event, Call call) {
  if (object == nullptr) return;
  std::vector<Ref<Component>> handlers;
  for (const auto& c : object->Components())
    if (dynamic_cast<Handler*>(c.get()) != nullptr) handlers.emplace_back(c.get());
  // A handler may destroy or disable the others: each is checked before its call. Destruction waits
  // for the frame's end, so the object is still there to be named.
  const auto where = [&] { return std::string(event) + " of a component on '" + object->Name() + "'"; };
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.Get();
    if (c == nullptr || !c->IsActiveAndEnabled()) continue;
    try {
      call(*dynamic_cast<Handler*>(c));
    } catch (const std::exception& e) {
      Log::Exception(e.what(), TraceOf(e, where()));
      return;
    } catch (...) {
      Log::Exception("unknown failure", where());
      return;
    }
  }
}

template <class Handler, class Call>
GameObject* ExecuteHierarchy(GameObject* object, const char* event, Call call) {
  GameObject* target = HandlerObject<Handler>(object);
  Execute<Handler>(target, event, call);
  return target;
}

bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject* object) {
  for (const GameObject* o = object; o != nullptr; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

// Exit from the old object's chain up to the common ancestor, enter into the new one's.
void MoveEnter(PointerEventData& data, GameObject* hit) {
  GameObject* old = data.pointerEnter.Get();
  if (old == hit) return;
  const GameObject* common = nullptr;
  for (GameObject* o = old; o != nullptr && common == nullptr; o = o->Parent())
    if (hit != nullptr && IsAncestorOrSelf(o, hit)) common = o;
  for (GameObject* o = old; o != nullptr && o != common; o = o->Parent())
    Execute<IPointerExitHandler>(o, "OnPointerExit", [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
  data.pointerEnter = hit;
  std::vector<GameObject*> chain;
  for (GameObject* o = hit; o != nullptr && o != common; o = o->Parent()) chain.push_back(o);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    Execute<IPointerEnterHandler>(*it, "OnPointerEnter", [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
}

void Press(PointerEventData& data, GameObject* hit) {
  data.pressPosition = data.position;
  data.eligibleForClick = true;
  data.delta = {0, 0};
  GameObject* pressed = ExecuteHierarchy<IPointerDownHandler>(hit, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  // Nothing handles the press: the click handler above the hit takes the press.
  if (pressed == nullptr) pressed = HandlerObject<IPointerClickHandler>(hit);
  const double now = Time::RealtimeSinceStartup();
  if (pressed != nullptr && pressed == data.lastPress.Get() && now - data.clickTime < EventSystem::kClickInterval)
    ++data.clickCount;
  else
    data.clickCount = 1;
  data.clickTime = static_cast<float>(now);
  data.pointerPress = pressed;
  data.pointerDrag = HandlerObject<IDragHandler>(hit);
  data.dragging = false;
}

void Release(PointerEventData& data, GameObject* hit) {
  GameObject* pressed = data.pointerPress.Get();
  Execute<IPointerUpHandler>(pressed, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  GameObject* clickTarget = HandlerObject<IPointerClickHandler>(hit);
  if (pressed != nullptr && pressed == clickTarget && data.eligibleForClick)
    Execute<IPointerClickHandler>(pressed, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
  if (data.dragging)
    Execute<IEndDragHandler>(data.pointerDrag.Get(), "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  data.eligibleForClick = false;
  data.lastPress = pressed;
  data.pointerPress = nullptr;
  data.pointerDrag = nullptr;
  data.dragging = false;
}

void Move(PointerEventData& data) {
  GameObject* drag = data.pointerDrag.Get();
  if (drag == nullptr) return;  // set by a press, cleared by its release
  if (!data.dragging) {
    const float dx = data.position.x - data.pressPosition.x;
    const float dy = data.position.y - data.pressPosition.y;
    if (std::sqrt(dx * dx + dy * dy) < EventSystem::kDragThreshold) return;
    Execute<IBeginDragHandler>(HandlerObject<IBeginDragHandler>(drag), "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    data.dragging = true;
    // A drag is not a click.
    data.eligibleForClick = false;
  }
  Execute<IDragHandler>(drag, "OnDrag", [&](IDragHandler& h) { h.OnDrag(data); });
}

}  // namespace

void EventSystem::Install() {
  static const bool installed = [] {
    FrameHooks::Add(FramePhase::Input, [] { Process(); });
    return true;
  }();
  (void)installed;
}

namespace {

std::vector<std::pair<int, EventSystem::Filter>>& Filters() {
  static std::vector<std::pair<int, EventSystem::Filter>> filters;
  return filters;
}

}  // namespace

int EventSystem::AddFilter(Filter filter) {
  static int nextId = 1;
  Filters().emplace_back(nextId, std::move(filter));
  return nextId++;
}

void EventSystem::RemoveFilter(int id) {
  std::erase_if(Filters(), [id](const auto& f) { return f.first == id; });
}

void EventSystem::Process() {
  for (const PointerAction& action : PointerInput::Take()) {
    const auto filters = Filters();  // a filter may add or remove filters
    bool taken = false;
    for (const auto& [id, filter] : filters)
      if ((taken = filter(action))) break;
    if (!taken) Handle(action);
  }
}

void EventSystem::Handle(const PointerAction& action) {
  PointerEventData& data = Pointers()[action.pointerId];
  data.pointerId = action.pointerId;
  const Vector2 position{action.x, static_cast<float>(Screen::Height()) - action.y};
  data.delta = {position.x - data.position.x, position.y - data.position.y};
  data.position = position;
  data.button = static_cast<PointerEventData::InputButton>(std::clamp(action.button, 0, 2));
  GameObject* hit = RaycastTop(position.x, position.y);
  data.pointerCurrentRaycast = hit;
  switch (action.kind) {
    case PointerAction::Kind::Down:
      MoveEnter(data, hit);
      Press(data, hit);
      break;
    case PointerAction::Kind::Move:
      MoveEnter(data, hit);
      Move(data);
      break;
    case PointerAction::Kind::Up:
      if (data.delta.x != 0 || data.delta.y != 0) Move(data);
      Release(data, hit);
      // A finger that lifts leaves; the mouse stays where it is.
      if (action.pointerId >= 0) MoveEnter(data, nullptr);
      break;
  }
}

GameObject* EventSystem::RaycastTop(float x, float y) {
  GameObject* top = nullptr;
  // Canvases in drawing order, each walked in drawing order: the last hit is the top-most.
  for (const Canvas* canvas : Canvas::AllCanvases()) {
    UiDrawing::Walk(*canvas, Screen::Width(), Screen::Height(), [&](const UiDrawing::Visit& v) {
      if (!v.graphic->RaycastTarget() || !v.blocksRaycasts) return;
      const Rect& r = v.pixels;
      if (x >= r.XMin() && x < r.XMax() && y >= r.YMin() && y < r.YMax()) top = v.graphic->GetGameObject();
    });
  }
  return top;
}

void EventSystem::Reset() {
  Pointers().clear();
  PointerInput::Clear();
}

}  // namespace nuvo
