#pragma once
// Registers the game's UI components as scene-document types, under their class names. Colours of
// 32-bit colour fields are [r, g, b, a] bytes.
//   "TouchEventCom" (no fields)
//   "TextMaxWidth" {MAX_WIDTH}
//   "Gradient" {topColor, bottomColor, center}
// Calling again does no harm.

void RegisterGameComponentTypes();
