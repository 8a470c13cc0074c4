#pragma once
// Script registrations of the engine's UI controls (Button, Slider, Text, Image, RawImage), their
// events, Color, Vector2 and the pointer-event record PointerEventData. Call once at start; calling
// again does nothing.

namespace nuvo {

void RegisterUiTypesForLua();

}  // namespace nuvo
