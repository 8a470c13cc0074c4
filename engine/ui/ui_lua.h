#pragma once
// Script registrations of the engine's UI controls (Button, Slider, Text, Image, RawImage), their
// events and the pointer-event record PointerEventData. The UI module (register_ui.h) runs it, after
// the engine's module and the render module, whose types (Color, Vector2, Screen) the controls take.

namespace nuvo {

void RegisterUiTypesForLua();

}  // namespace nuvo
