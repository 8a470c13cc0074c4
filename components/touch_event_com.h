#pragma once
// Hands the pointer events of its control to scripts: one callback per kind of event (drag begin,
// drag, drag end, click, pointer down, pointer up, pointer enter), each registration replacing the
// callback before it. The seven handlers raise their event and never the trigger's own entries;
// pointer exit and the other kinds keep the trigger's behaviour. A callback's failure is logged by
// the event system and ends that event's dispatch.
//
// AddClickBeginListener and AddClickEndListener fill clickBeginEvent and clickEndEvent, which no
// pointer event raises: their callbacks are never called.

#include <functional>
#include <memory>

#include "components/touch_event.h"
#include "engine/ui/event_trigger.h"

class TouchEventCom : public nuvo::EventTrigger {
 public:
  using Callback = std::function<void(nuvo::PointerEventData)>;

  void OnBeginDrag(nuvo::PointerEventData& eventData) override;
  void OnDrag(nuvo::PointerEventData& eventData) override;
  void OnEndDrag(nuvo::PointerEventData& eventData) override;
  void OnPointerClick(nuvo::PointerEventData& eventData) override;
  void OnPointerDown(nuvo::PointerEventData& eventData) override;
  void OnPointerEnter(nuvo::PointerEventData& eventData) override;
  void OnPointerUp(nuvo::PointerEventData& eventData) override;

  void AddDragBeginListener(Callback callback);
  void AddDragEndListener(Callback callback);
  void AddDragListener(Callback callback);
  void AddClickBeginListener(Callback callback);
  void AddClickEndListener(Callback callback);
  void AddClickListener(Callback callback);
  void AddPointerEnterListener(Callback callback);
  void AddPointerUpListener(Callback callback);
  void AddPointerDownListener(Callback callback);

 private:
  static void Raise(const std::unique_ptr<TouchEvent>& event, nuvo::PointerEventData& eventData);
  // Creates the event when missing, then makes `callback` its one listener.
  static void Replace(std::unique_ptr<TouchEvent>& event, Callback callback);

  std::unique_ptr<TouchEvent> clickBeginEvent;
  std::unique_ptr<TouchEvent> clickEndEvent;
  std::unique_ptr<TouchEvent> clickEvent;
  std::unique_ptr<TouchEvent> dragBeginEvent;
  std::unique_ptr<TouchEvent> dragEndEvent;
  std::unique_ptr<TouchEvent> dragEvent;
  std::unique_ptr<TouchEvent> pointerUpEvent;
  std::unique_ptr<TouchEvent> pointerEnterEvent;
  std::unique_ptr<TouchEvent> pointerDownEvent;
};
