#pragma once
// The data and logic of one clip instance of a timeline: clip types derive their per-clip settings
// from it (copied from the clip's template into each instance), and track mixers their per-frame work.

namespace nuvo {

class ClipInstance;
class Object;

class ClipBehaviour {
 public:
  virtual ~ClipBehaviour() = default;
  // Each frame the timeline plays, for a track's mixer: `self` holds the clips as weighted inputs,
  // `binding` is what the track is bound to (may be null). Clip data does nothing here.
  virtual void ProcessFrame(ClipInstance& self, Object* binding) {
    (void)self;
    (void)binding;
  }
};

}  // namespace nuvo
