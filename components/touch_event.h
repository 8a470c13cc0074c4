#pragma once
// An event whose listeners take one pointer-event record, called in the order they were added.

#include "engine/ui/pointer_event_data.h"
#include "engine/ui/ui_event.h"

class TouchEvent : public nuvo::UIEvent<nuvo::PointerEventData&> {};
