#pragma once
// A component that receives every pointer and drag event of its control and runs the entries
// configured on it for that kind of event (each entry: a kind and a callback taking the record).
// Components built on it override the handlers they need (a relay of the events to scripts); an
// override that does not call the base leaves that kind's entries unrun.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

enum class PointerEventKind { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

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
  struct Entry {
    PointerEventKind kind;
    UIEvent<PointerEventData&> callback;
  };
  std::vector<Entry> entries;

  void OnPointerEnter(PointerEventData& eventData) override { Run(PointerEventKind::PointerEnter, eventData); }
  void OnPointerExit(PointerEventData& eventData) override { Run(PointerEventKind::PointerExit, eventData); }
  void OnPointerDown(PointerEventData& eventData) override { Run(PointerEventKind::PointerDown, eventData); }
  void OnPointerUp(PointerEventData& eventData) override { Run(PointerEventKind::PointerUp, eventData); }
  void OnPointerClick(PointerEventData& eventData) override { Run(PointerEventKind::PointerClick, eventData); }
  void OnBeginDrag(PointerEventData& eventData) override { Run(PointerEventKind::BeginDrag, eventData); }
  void OnDrag(PointerEventData& eventData) override { Run(PointerEventKind::Drag, eventData); }
  void OnEndDrag(PointerEventData& eventData) override { Run(PointerEventKind::EndDrag, eventData); }

 private:
  // The entries of that kind, in order. An entry may change the list: the run works on a copy.
  void Run(PointerEventKind kind, PointerEventData& eventData) {
    const auto current = entries;
    for (const Entry& entry : current)
      if (entry.kind == kind) entry.callback.Invoke(eventData);
  }
};

}  // namespace nuvo
