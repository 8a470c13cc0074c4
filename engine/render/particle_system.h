#pragma once
// Particles simulated on the CPU by game time: while playing, `rate` particles a second leave the
// object's position at `startSpeed` in directions spread `spreadAngle` degrees about its up axis,
// live `lifetime` seconds, and go from `startSize`/`startColor` to `endSize`/`endColor` over their
// lives. Each is drawn as a square with the texture on it; without one, a round dot with a soft
// edge (DefaultTexture). Stopping ends the
// emission and lets the living particles finish; Clear removes them.

#include <cstdint>
#include <vector>

#include "engine/core/math/color.h"
#include "engine/core/math/vector3.h"
#include "engine/render/renderer_component.h"

namespace nuvo {

class ParticleSystem : public RendererComponent {
 public:
  float rate = 10;          // particles a second while playing
  float lifetime = 1;       // seconds
  float startSpeed = 1;     // world units a second
  float spreadAngle = 30;   // degrees each side of the up axis; 180 is every direction
  float startSize = 0.2f;   // world units across
  float endSize = 0.2f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  int maxParticles = 1000;
  bool playOnAwake = true;       // start playing before the first frame tick
  std::uint32_t randomSeed = 1;  // the same seed gives the same particles (read at the first emission)

  void Play();
  void Stop();    // no more emission; living particles finish their lives
  void Clear();   // every living particle removed
  // Emits `count` particles at once (capped by maxParticles), playing or not.
  void Emit(int count) { Emit(count, 0); }
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  // Moves the particles by `seconds` of game time (Update does so by the frame's delta time). The
  // particles a step emits are spread over it, as if each had left at its own moment, so one long
  // step (a slow frame, or a warm-up before the first frame) gives a stream, not a clump.
  void Simulate(float seconds);

  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
  };
  const std::vector<Particle>& Particles() const { return particles_; }

  Bounds bounds() const override;
  void BuildWorldMesh(UIMesh& out) const override;
  const Texture2D* DrawTexture() const override;
  // A white dot, opaque to half its radius and fading to nothing at its edge (made once).
  static const Texture2D* DefaultTexture();

  void Start() override;
  void Update() override;

 private:
  float NextRandom();
  // Emits `count` particles as if they had left evenly over the last `span` seconds.
  void Emit(int count, float span);
  std::vector<Particle> particles_;
  bool playing_ = false;
  double owed_ = 0;  // fractions of a particle carried from frame to frame
  std::uint32_t random_ = 0;
  bool seeded_ = false;
};

}  // namespace nuvo
