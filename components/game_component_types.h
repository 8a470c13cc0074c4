#pragma once
// Registers the game's UI components as scene-document types, under their class names:
//   "TouchEventCom" (no fields)
// Calling again does no harm.

void RegisterGameComponentTypes();
