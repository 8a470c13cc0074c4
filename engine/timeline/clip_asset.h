#pragma once
// A clip stored in a timeline track: it makes its instance in the graph that plays the timeline and
// says what the player may do with it (its capabilities).

namespace nuvo {

class ClipGraph;
class ClipInstance;
class GameObject;

enum class ClipCapabilities : unsigned {
  None = 0,
  Blending = 1 << 0,
  Looping = 1 << 1,
  Extrapolation = 1 << 2,
  SpeedMultiplier = 1 << 3,
  ClipIn = 1 << 4,
};

class ClipAsset {
 public:
  virtual ~ClipAsset() = default;
  // The clip's instance, made in `graph`; `owner` is the object that plays the timeline.
  virtual ClipInstance& CreateInstance(ClipGraph& graph, GameObject* owner) const = 0;
  virtual ClipCapabilities Capabilities() const = 0;
};

}  // namespace nuvo
