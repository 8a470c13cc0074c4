#pragma once
// Makes the media components available to scene and prefab documents under their type names.

namespace nuvo {

// "VideoPlayer" {clipName, clipFile (a video file, relative to the built-in resources) or clipLength
// (seconds, 0 or more: a clip without pictures), playOnAwake, isLooping}. Safe to call more than once.
void RegisterMediaComponentTypes();

}  // namespace nuvo
