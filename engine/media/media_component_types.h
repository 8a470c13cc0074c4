#pragma once
// Makes the media components available to scene and prefab documents under their type names.

namespace nuvo {

// "VideoPlayer" {clipName, clipLength (seconds, 0 or more), playOnAwake, isLooping}.
// A document that gives clipLength gives the player its clip. Safe to call more than once.
void RegisterMediaComponentTypes();

}  // namespace nuvo
