/*
 * Simulates particles on the CPU and turns them into quads. Update passes the frame's time to
 * Simulate, which ages and moves the living particles, removes the expired ones and, while
 * playing, works out how many are due and hands them to Emit. Emit places each where it would be
 * had it left during the step. BuildWorldMesh and bounds only read the resulting list, deriving
 * size and colour from age.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace nuvo {
namespace {

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void ParticleSystem::Start() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Only a start from the stopped state drops the carried fraction; calling Play while already
  // playing leaves the emission rhythm undisturbed.
  if (!playing_) owed_ = 0;
  playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

// A small linear congruential generator: the same seed gives the same particles on every machine.
float ParticleSystem::NextRandom() {
  if (!seeded_) {
    random_ = randomSeed;
    seeded_ = true;
  }
  random_ = random_ * 1664525u + 1013904223u;
  // The upper 24 bits fit a float exactly, so the result lies in [0, 1) and is never rounded up to
  // 1.
  return static_cast<float>(random_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count, float span) {
  GameObject* object = GetGameObject();
  const Transform* transform = object != nullptr ? Transform::Of(*object) : nullptr;
  const Vector3 origin = transform != nullptr ? transform->Position() : Vector3{};
  const float turn = transform != nullptr ? transform->Rotation().EulerAngles().z : 0;
  const float spread = std::clamp(Finite(spreadAngle, 0), 0.0f, 180.0f);
  const float speed = Finite(startSpeed, 0);
  // Particles beyond the free room are not emitted; a negative room counts as none.
  const int room = std::max(0, maxParticles - particleCount());
  const int emitted = std::min(count, room);
  for (int i = 0; i < emitted; ++i) {
    // Up (+y) turned by the object's z rotation, then by a random angle inside the spread.
    const float degrees = turn + (NextRandom() * 2 - 1) * spread;
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    const Vector3 velocity = Vector3{-std::sin(radians), std::cos(radians), 0} * speed;
    // Ages fall at the midpoints of equal slices, oldest first: four particles over 1 second get
    // 0.875, 0.625, 0.375 and 0.125. With a span of 0 each starts at the origin with age 0.
    const float age = span * (static_cast<float>(emitted - i) - 0.5f) / static_cast<float>(emitted);
    if (age >= lifetime && lifetime >= 0) continue;  // left and died within the step
    particles_.push_back({origin + velocity * age, velocity, age});
  }
}

void ParticleSystem::Simulate(float seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(seconds > 0)) return;
  const float life = std::max(Finite(lifetime, 0), 0.0f);
  for (Particle& p : particles_) {
    p.age += seconds;
    p.position = p.position + p.velocity * seconds;
  }
  // Ageing and removal come before emission, because Emit already gives new particles their age
  // and travel within this step; the other order would advance them twice.
  std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
  if (!playing_) return;
  owed_ += static_cast<double>(std::max(Finite(rate, 0), 0.0f)) * seconds;
  // At rate 10 a step of 0.25 s owes 2.5: two leave and 0.5 is carried, so the next such step owes
  // 3. The cap also bounds the value before it is cast to int.
  const auto due = static_cast<int>(std::min(owed_, static_cast<double>(maxParticles)));
  // The whole due count is paid off even if Emit finds no room for it, so a full system does not
  // save up those particles for later.
  owed_ -= due;
  Emit(due, seconds);
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

Bounds ParticleSystem::bounds() const {
  if (particles_.empty()) {
    GameObject* object = GetGameObject();
    return Bounds(object != nullptr ? Transform::Of(*object)->Position() : Vector3{}, {});
  }
  Bounds box(particles_.front().position, {});
  for (const Particle& p : particles_) box.Encapsulate(p.position);
  // Positions are quad centres, so the box grows by the larger of the two sizes in x and y: sizes
  // 0.2 and 0.6 add 0.6.
  const float half = std::max(Finite(startSize, 0), Finite(endSize, 0)) / 2;
  box.size = box.size + Vector3{half * 2, half * 2, 0};
  return box;
}

void ParticleSystem::BuildWorldMesh(UIMesh& out) const {
  // The small floor keeps the division by life defined when lifetime is zero, negative or not
  // finite.
  const float life = std::max(Finite(lifetime, 0), 1e-6f);
  out.vertices.reserve(out.vertices.size() + particles_.size() * 4);
  out.indices.reserve(out.indices.size() + particles_.size() * 6);
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / life, 0.0f, 1.0f);
    const float size = Finite(startSize + (endSize - startSize) * t, 0);
    const Color32 color = Color32::From(Mix(startColor, endColor, t));
    out.AddQuad(Rect{p.position.x - size / 2, p.position.y - size / 2, size, size}, Rect{0, 0, 1, 1}, color);
  }
}

const Texture2D* ParticleSystem::DrawTexture() const { return texture() != nullptr ? texture() : DefaultTexture(); }

const Texture2D* ParticleSystem::DefaultTexture() {
  static const Texture2D* dot = [] {
    constexpr int kSize = 32;
    Bitmap image(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / (kSize / 2.0f) - 1;
        const float dy = (static_cast<float>(y) + 0.5f) / (kSize / 2.0f) - 1;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float edge = std::clamp((1 - r) / 0.5f, 0.0f, 1.0f);  // 1 inside half the radius
        std::uint8_t* p = image.Pixel(x, y);
        p[0] = p[1] = p[2] = 255;
        // Smoothstep of the edge value: at r = 0.75 edge is 0.5, which gives 0.5 and an alpha of
        // 128.
        p[3] = static_cast<std::uint8_t>(std::lround(255 * edge * edge * (3 - 2 * edge)));
      }
    }
    return new Texture2D("Default-Particle", std::move(image));  // kept for the process
  }();
  return dot;
}

}  // namespace nuvo
