#pragma once
// Registers the game's UI components as scene-document types, under their class names. Colours are
// [r, g, b, a] floats 0..1, 32-bit colours [r, g, b, a] bytes; shaders and materials are names that
// AssetLookup finds (a live shader by its name first, then package paths in the bundles).
//   "TouchEventCom" (no fields)
//   "TextMaxWidth" {MAX_WIDTH}
//   "Gradient" {topColor, bottomColor, center}
//   "SetFlowlight" {shader, color, power, speed, largeWidth, littleWidth, length, skewRadio, moveTime}
//   "SetLogoFlash" {color, shader, angle, width, loopTime, interval}
//   "SetWaterShake" {shader, magnitude, frequency, inverseWaveLen, speed}
//   "ControlAngleRimlight" {color, shader, Rate}
//   "TurnGrey" {grey}
//   "CustomWebPane" {url, rect: [x, y, width, height] screen pixels from the top-left, visible (false)}
// Calling again does no harm.

void RegisterGameComponentTypes();
