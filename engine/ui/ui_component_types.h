#pragma once
// Makes the UI controls available to scene and prefab documents under their type names.

namespace nuvo {

// Colours are [r, g, b] or [r, g, b, a]; vectors [x, y]; object references {"$ref": "path"};
// sprites, textures and materials names that AssetLookup finds (the bundles' package paths through the
// game's lookup, then the built-in resources).
//   "RectTransform" {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}
//   "Canvas" {renderMode: "Overlay"|"Camera", camera, sortingOrder, referenceResolution, matchWidthOrHeight}
//   "CanvasGroup" {alpha, interactable, blocksRaycasts}
//   "ContentSizeFitter" {horizontalFit, verticalFit: "Unconstrained"|"PreferredSize"}
//   "Camera" {depth, clearFlags: "SolidColor"|"Depth"|"Nothing", backgroundColor, orthographicSize}
//   "ParticleSystem" {rate, lifetime, startSpeed, spreadAngle, startSize, endSize, startColor, endColor,
//                     maxParticles, playOnAwake, sortingOrder}
//   every graphic: {color, raycastTarget, material}
//   "Text" {text, fontSize, alignment: "UpperLeft".."LowerRight", horizontalOverflow: "Wrap"|"Overflow", lineSpacing}
//   "Image" {sprite, imageType: "Simple"|"Sliced"}, "RawImage" {texture}
//   "Slider" {value, minValue, maxValue, fillRect, handleRect}, "Button" {interactable, targetGraphic}
// Safe to call more than once.
void RegisterUiComponentTypes();

}  // namespace nuvo
