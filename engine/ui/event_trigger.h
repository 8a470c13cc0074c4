#pragma once
// A component that receives every pointer and drag event of its control. Each handler does nothing
// here; components built on it override the ones they need (a relay of the events to scripts).

#include "engine/core/behaviour.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/pointer_handlers.h"

namespace nuvo {

class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  void OnPointerEnter(PointerEventData&) override {}
  void OnPointerExit(PointerEventData&) override {}
  void OnPointerDown(PointerEventData&) override {}
  void OnPointerUp(PointerEventData&) override {}
  void OnPointerClick(PointerEventData&) override {}
  void OnBeginDrag(PointerEventData&) override {}
  void OnDrag(PointerEventData&) override {}
  void OnEndDrag(PointerEventData&) override {}
};

}  // namespace nuvo
