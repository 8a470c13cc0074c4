#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
  return static_cast<float>(random_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count, float span) {
  GameObject* object = GetGameObject();
  const Transform* transform = object != nullptr ? Transform::Of(*object) : nullptr;
  const Vector3 origin = transform != nullptr ? transform->Position() : Vector3{};
  const float turn = transform != nullptr ? transform->Rotation().EulerAngles().z : 0;
  const float spread = std::clamp(Finite(spreadAngle, 0), 0.0f, 180.0f);
  const float speed = Finite(startSpeed, 0);
  const int room = std::max(0, maxParticles - particleCount());
  const int emitted = std::min(count, room);
  for (int i = 0; i < emitted; ++i) {
    // Up (+y) turned by the object's z rotation, then by a random angle inside the spread.
    const float degrees = turn + (NextRandom() * 2 - 1) * spread;
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    const Vector3 velocity = Vector3{-std::sin(radians), std::cos(radians), 0} * speed;
    const float age = span * (static_cast<float>(emitted - i) - 0.5f) / static_cast<float>(emitted);
    if (age >= lifetime && lifetime >= 0) continue;  // left and died within the step
    particles_.push_back({origin + velocity * age, velocity, age});
  }
}

void ParticleSystem::Simulate(float seconds) {
  if (!(seconds > 0)) return;
  const float life = std::max(Finite(lifetime, 0), 0.0f);
  for (Particle& p : particles_) {
    p.age += seconds;
    p.position = p.position + p.velocity * seconds;
  }
  std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
  if (!playing_) return;
  owed_ += static_cast<double>(std::max(Finite(rate, 0), 0.0f)) * seconds;
  const auto due = static_cast<int>(std::min(owed_, static_cast<double>(maxParticles)));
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
  const float half = std::max(Finite(startSize, 0), Finite(endSize, 0)) / 2;
  box.size = box.size + Vector3{half * 2, half * 2, 0};
  return box;
}

void ParticleSystem::BuildWorldMesh(UIMesh& out) const {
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

}  // namespace nuvo
