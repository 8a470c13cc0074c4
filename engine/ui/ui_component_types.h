#pragma once
// Makes the UI controls available to scene and prefab documents under their type names.

namespace nuvo {

// "Text" {text, fontSize, color: [r,g,b,a]}, "Slider" {value, minValue, maxValue},
// "Button" {interactable}, "Image" {color}, "RawImage" {color}. Safe to call more than once.
void RegisterUiComponentTypes();

}  // namespace nuvo
