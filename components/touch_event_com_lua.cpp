// Script registration of TouchEventCom: the seven handlers (a script may raise an event itself with
// a record) and the nine registrations, each taking a function of one pointer-event record.

#include "components/components_lua.h"
#include "components/touch_event_com.h"
#include "engine/lua/lua_class.h"

using nuvo::PointerEventData;

namespace {

// A handler as scripts call it: the record arrives as the script's copy.
template <void (TouchEventCom::*Handler)(PointerEventData&)>
void CallHandler(TouchEventCom& self, PointerEventData eventData) {
  (self.*Handler)(eventData);
}

}  // namespace

void RegisterTouchEventComLua() {
  nuvo::LuaClass<TouchEventCom>("TouchEventCom")
      .Base<nuvo::Behaviour>()
      .Method("OnBeginDrag", &CallHandler<&TouchEventCom::OnBeginDrag>)
      .Method("OnDrag", &CallHandler<&TouchEventCom::OnDrag>)
      .Method("OnEndDrag", &CallHandler<&TouchEventCom::OnEndDrag>)
      .Method("OnPointerClick", &CallHandler<&TouchEventCom::OnPointerClick>)
      .Method("OnPointerDown", &CallHandler<&TouchEventCom::OnPointerDown>)
      .Method("OnPointerEnter", &CallHandler<&TouchEventCom::OnPointerEnter>)
      .Method("OnPointerUp", &CallHandler<&TouchEventCom::OnPointerUp>)
      .Method("AddDragBeginListener", &TouchEventCom::AddDragBeginListener)
      .Method("AddDragEndListener", &TouchEventCom::AddDragEndListener)
      .Method("AddDragListener", &TouchEventCom::AddDragListener)
      .Method("AddClickBeginListener", &TouchEventCom::AddClickBeginListener)
      .Method("AddClickEndListener", &TouchEventCom::AddClickEndListener)
      .Method("AddClickListener", &TouchEventCom::AddClickListener)
      .Method("AddPointerEnterListener", &TouchEventCom::AddPointerEnterListener)
      .Method("AddPointerUpListener", &TouchEventCom::AddPointerUpListener)
      .Method("AddPointerDownListener", &TouchEventCom::AddPointerDownListener);
}
