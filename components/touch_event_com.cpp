/*
 * Connects pointer handlers to script callbacks through one event member per kind. The Add methods
 * go through Replace, which creates the event on first use and swaps its listener; the handlers
 * pass their event to Raise. The two sides meet only in those members, so a callback can be
 * registered or exchanged between pointer events.
 */
#include "components/touch_event_com.h"

#include <utility>

using nuvo::PointerEventData;

void TouchEventCom::Raise(const std::unique_ptr<TouchEvent>& event, PointerEventData& eventData) {
  // The pointer stays null until the first Add call for its kind, so a kind without a callback
  // does nothing.
  if (event) event->Invoke(eventData);
}

// Takes the owning pointer by reference so that a newly made event lands in the caller's member.
void TouchEventCom::Replace(std::unique_ptr<TouchEvent>& event, Callback callback) {
  if (!event) event = std::make_unique<TouchEvent>();
  // Clearing before adding makes a second registration replace the first; without it both
  // callbacks would run.
  event->RemoveAllListeners();
  // Listeners get a copy of the record.
  event->AddListener([callback = std::move(callback)](PointerEventData& eventData) { callback(eventData); });
}

void TouchEventCom::OnBeginDrag(PointerEventData& eventData) { Raise(dragBeginEvent, eventData); }
void TouchEventCom::OnDrag(PointerEventData& eventData) { Raise(dragEvent, eventData); }
void TouchEventCom::OnEndDrag(PointerEventData& eventData) { Raise(dragEndEvent, eventData); }
void TouchEventCom::OnPointerClick(PointerEventData& eventData) { Raise(clickEvent, eventData); }
void TouchEventCom::OnPointerDown(PointerEventData& eventData) { Raise(pointerDownEvent, eventData); }
void TouchEventCom::OnPointerEnter(PointerEventData& eventData) { Raise(pointerEnterEvent, eventData); }
void TouchEventCom::OnPointerUp(PointerEventData& eventData) { Raise(pointerUpEvent, eventData); }

void TouchEventCom::AddDragBeginListener(Callback callback) { Replace(dragBeginEvent, std::move(callback)); }
void TouchEventCom::AddDragEndListener(Callback callback) { Replace(dragEndEvent, std::move(callback)); }
void TouchEventCom::AddDragListener(Callback callback) { Replace(dragEvent, std::move(callback)); }
void TouchEventCom::AddClickBeginListener(Callback callback) { Replace(clickBeginEvent, std::move(callback)); }
void TouchEventCom::AddClickEndListener(Callback callback) { Replace(clickEndEvent, std::move(callback)); }
void TouchEventCom::AddClickListener(Callback callback) { Replace(clickEvent, std::move(callback)); }
void TouchEventCom::AddPointerEnterListener(Callback callback) { Replace(pointerEnterEvent, std::move(callback)); }
void TouchEventCom::AddPointerUpListener(Callback callback) { Replace(pointerUpEvent, std::move(callback)); }
void TouchEventCom::AddPointerDownListener(Callback callback) { Replace(pointerDownEvent, std::move(callback)); }
