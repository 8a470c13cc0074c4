// Script registrations of the engine's UI controls. A control's event is reached through the
// control (`button.onClick:AddListener(function() ... end)`); its handle reads as destroyed with
// the control, so a script keeping it cannot reach a freed event.

#include "engine/ui/ui_lua.h"

#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/lua/lua_class.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace nuvo {
namespace {

// Registers one argument list of UIEvent as a script class of its own, since each instantiation is
// a separate C++ type. AddListener returns the id that RemoveListener needs. Ids are not reused:
// after two listeners and RemoveAllListeners the next id is 3, and removing an id that has gone
// does nothing.
template <class... Args>
void RegisterEvent(const char* name) {
  using Event = UIEvent<Args...>;
  // Invoke works on a snapshot: a listener removed while the event runs is still called in that
  // run, and one added waits for the next.
  LuaClass<Event>(name)
      .Method("AddListener", [](Event& e, std::function<void(Args...)> listener) { return e.AddListener(std::move(listener)); })
      .Method("RemoveListener", [](Event& e, int id) { e.RemoveListener(id); })
      .Method("RemoveAllListeners", [](Event& e) { e.RemoveAllListeners(); })
      .Method("ListenerCount", [](const Event& e) { return e.ListenerCount(); })
      .Method("Invoke", [](const Event& e, Args... args) { e.Invoke(args...); });
}

}  // namespace

// Registers the event types, then the pointer record, then the controls, whose event properties
// hand out the event types named first. Transform and Behaviour are named as bases but are not
// registered here.
void RegisterUiTypesForLua() {
  // The argument list must match the control's event member: Button uses the empty one, Slider
  // float and Dropdown int.
  RegisterEvent<>("UIEvent");
  RegisterEvent<float>("UIEventFloat");
  RegisterEvent<bool>("UIEventBool");
  RegisterEvent<std::string>("UIEventString");
  RegisterEvent<int>("UIEventInt");
  RegisterEvent<PointerEventData&>("UIEventPointer");

  // Scripts get the record by value (a copy each): the event system's own record is cleared with
  // its pointers, so no script keeps a reference into it.
  LuaClass<PointerEventData>("PointerEventData")
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("button", &PointerEventData::button)
      .Field("clickCount", &PointerEventData::clickCount)
      .Field("clickTime", &PointerEventData::clickTime)
      .Field("eligibleForClick", &PointerEventData::eligibleForClick)
      .Field("dragging", &PointerEventData::dragging)
      .Field("pointerEnter", &PointerEventData::pointerEnter)
      .Field("pointerPress", &PointerEventData::pointerPress)
      .Field("pointerDrag", &PointerEventData::pointerDrag)
      .Field("lastPress", &PointerEventData::lastPress)
      .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast);

  // The fields bind straight to the members. UiDrawing's walk calls RectIn and reads the pivot
  // anew each time, so a write shows at the next walk.
  LuaClass<RectTransform>("RectTransform")
      .Base<Transform>()
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Method("Stretch", &RectTransform::Stretch);

  // A written alpha is kept as it is and clamped to 0..1 during the walk: 1.5 reads back as 1.5
  // and draws as 1.
  LuaClass<CanvasGroup>("CanvasGroup")
      .Base<Behaviour>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);

  LuaClass<Dropdown>("Dropdown")
      .Base<Behaviour>()
      .Property("value", &Dropdown::Value, &Dropdown::SetValue)
      .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
      .Method("AddOptions", &Dropdown::AddOptions)
      .Method("AddOption", [](Dropdown& d, const std::string& text, Ref<Object> image) {
        // The option goes straight into the vector, past Dropdown's own methods, so the shown
        // value has to be refreshed by hand after it.
        d.options.push_back(Dropdown::OptionData{text, image});
        d.RefreshShownValue();
      })
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("OptionCount", [](const Dropdown& d) { return static_cast<int>(d.options.size()); })
      .Method("OptionText", [](const Dropdown& d, int index) {
        // Indexes start at 0, unlike Lua tables: with three options 0 to 2 are accepted, while -1
        // and 3 throw.
        if (index < 0 || static_cast<std::size_t>(index) >= d.options.size())
          throw std::out_of_range("option " + std::to_string(index) + " out of range");
        // Returns a copy of the string, so it outlives a later ClearOptions.
        return d.options[static_cast<std::size_t>(index)].text;
      })
      .Method("Show", &Dropdown::Show)
      .Method("Hide", &Dropdown::Hide)
      .Method("IsExpanded", &Dropdown::IsExpanded)
      .Property("onValueChanged", [](Dropdown& d) { return LuaSubobject<UIEvent<int>>{&d.onValueChanged, &d}; });

  // The event is a member of the button, so its address is good just as long as the button is.
  // LuaSubobject therefore carries the button as its second value, the owner the handle depends
  // on.
  LuaClass<Button>("Button")
      .Base<Behaviour>()
      .Method("Interactable", &Button::Interactable)
      .Method("SetInteractable", &Button::SetInteractable)
      .Method("Click", &Button::Click)
      .Property("onClick", [](Button& b) { return LuaSubobject<UIEvent<>>{&b.onClick, &b}; });

  LuaClass<Slider>("Slider")
      .Base<Behaviour>()
      .Method("Value", &Slider::Value)
      .Method("SetValue", &Slider::SetValue)
      .Method("MinValue", &Slider::MinValue)
      .Method("MaxValue", &Slider::MaxValue)
      .Method("SetRange", &Slider::SetRange)
      .Property("onValueChanged", [](Slider& s) { return LuaSubobject<UIEvent<float>>{&s.onValueChanged, &s}; });

  // The base named is Behaviour, not Graphic, so Text, Image and RawImage each bind the colour
  // methods themselves.
  LuaClass<Text>("Text")
      .Base<Behaviour>()
      .Method("GetText", &Text::GetText)
      .Method("SetText", &Text::SetText)
      .Method("FontSize", &Text::FontSize)
      .Method("SetFontSize", &Text::SetFontSize)
      .Method("GetColor", &Text::GetColor)
      .Method("SetColor", &Text::SetColor);

  // Scripts pass a Ref<Object>; the lambda unwraps it with Get and hands the result to SetSprite.
  // SetTexture of RawImage is bound the same way.
  LuaClass<Image>("Image")
      .Base<Behaviour>()
      .Method("Sprite", &Image::Sprite)
      .Method("SetSprite", [](Image& i, Ref<Object> sprite) { i.SetSprite(sprite.Get()); })
      .Method("GetColor", &Image::GetColor)
      .Method("SetColor", &Image::SetColor);

  LuaClass<RawImage>("RawImage")
      .Base<Behaviour>()
      .Method("Texture", &RawImage::Texture)
      .Method("SetTexture", [](RawImage& i, Ref<Object> texture) { i.SetTexture(texture.Get()); })
      .Method("GetColor", &RawImage::GetColor)
      .Method("SetColor", &RawImage::SetColor);
}

}  // namespace nuvo
