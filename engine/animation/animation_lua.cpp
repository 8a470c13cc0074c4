// Script registrations of the animation types: keyframes, curves with their wrap modes, and clips.

#include "engine/animation/animation_lua.h"

#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_curve.h"
#include "engine/animation/keyframe.h"
#include "engine/core/game_object.h"
#include "engine/lua/engine_types_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/lua/lua_error.h"

namespace nuvo {

// Keyframe and WrapMode are registered ahead of AnimationCurve, whose constructor and wrap fields
// use them; the clip follows, as its SetCurve takes a curve.
void RegisterAnimationLua() {
  // The two-number form leaves both tangents at 0, so Keyframe(1, 5) is flat on either side of its
  // key; the four-number form sets the slopes too.
  LuaClass<Keyframe>("Keyframe")
      .Constructor<float, float>()
      .Constructor<float, float, float, float>()
      .Field("time", &Keyframe::time)
      .Field("value", &Keyframe::value)
      .Field("inTangent", &Keyframe::inTangent)
      .Field("outTangent", &Keyframe::outTangent);
  LuaEnum<WrapMode>("WrapMode")
      .Value("Clamp", WrapMode::Clamp)
      .Value("Loop", WrapMode::Loop)
      .Value("PingPong", WrapMode::PingPong);
  // Each AddKey lambda picks one C++ overload, by key or by time and value. RemoveKey(1) removes
  // C++ key 0, while RemoveKey(0) passes -1 down; a false result becomes a script error giving the
  // script's own index and the current length. The keys getter returns by value, so a script that
  // edits the list has to assign it back to keys.
  LuaClass<AnimationCurve>("AnimationCurve")
      .Constructor<std::vector<Keyframe>>()
      .StaticMethod("Linear", &AnimationCurve::Linear)
      .Method("Evaluate", &AnimationCurve::Evaluate)
      .Method("AddKey", [](AnimationCurve& curve, const Keyframe& key) { return curve.AddKey(key); })
      .Method("AddKey", [](AnimationCurve& curve, float time, float value) { return curve.AddKey(time, value); })
      .Method("RemoveKey", [](AnimationCurve& curve, int index) {
        // Scripts count keys from 1, as they index the keys array.
        if (!curve.RemoveKey(index - 1))
          throw LuaError("AnimationCurve has no key " + std::to_string(index) + " (it has " +
                         std::to_string(curve.Length()) + ")");
      })
      .Property("keys", [](const AnimationCurve& curve) { return curve.Keys(); },
                [](AnimationCurve& curve, std::vector<Keyframe> keys) { curve.SetKeys(std::move(keys)); })
      .Property("length", &AnimationCurve::Length)
      .Field("preWrapMode", &AnimationCurve::preWrapMode)
      .Field("postWrapMode", &AnimationCurve::postWrapMode);
  LuaClass<AnimationClip>("AnimationClip")
      .Base<Object>()
      .Method("SetCurve",
              [](AnimationClip& clip, const std::string& path, const std::string& type, const std::string& property,
                 const AnimationCurve& curve) {
                // A refused binding raises a script error instead of returning false; the message
                // names type and property but not the path.
                if (!clip.SetCurve(path, type, property, curve))
                  throw LuaError("AnimationClip cannot animate " + type + "." + property);
              })
      .Method("ClearCurves", &AnimationClip::ClearCurves)
      .Property("length", &AnimationClip::length)
      .Method("SampleAnimation", [](const AnimationClip& clip, GameObject* root, float time) {
        clip.SampleAnimation(root, time);
      });
}

}  // namespace nuvo
