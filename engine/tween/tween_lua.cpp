/*
 * Binds tweens, chains and the UI tweens to script classes whose methods forward to the C++ ones.
 * Scripts get their objects from factories (Float, New and the UiTweens functions), then set them
 * up by chained calls. Where the C++ setters return a plain reference, the bindings return a
 * shared pointer, so that the script's result shares ownership with the runner or chain. The
 * control methods are written once as a template and added to both classes.
 */
#include "engine/tween/tween_lua.h"

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/transform.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_chain.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace nuvo {
namespace {

// Pause, Resume, Finish, Cancel, Running and WhenDone, shared by tweens and chains; the setters
// give the tween or chain back, so calls chain (`Tween.Float(...):Easing(k):Delay(1)`).
template <class T>
void ControlMembers(LuaClass<T>& c) {
  // Of these, only WhenDone gives the object back; Pause, Resume, Finish and Cancel return nothing
  // and so end a line of calls. A missing `finish` counts as false, which leaves the values where
  // they stand.
  c.Method("Pause", [](T& t) { t.Pause(); })
      .Method("Resume", [](T& t) { t.Resume(); })
      .Method("Finish", [](T& t) { t.Finish(); })
      .Method("Cancel", [](T& t, std::optional<bool> finish) { t.Cancel(finish.value_or(false)); })
      .Method("Running", [](const T& t) { return t.Running(); })
      .Method("WhenDone", [](T& t, std::function<void()> done) {
        // Replaces a callback set earlier, as a tween or chain holds just one.
        t.WhenDone(std::move(done));
        // Works only on an object already owned by a shared pointer; otherwise shared_from_this
        // throws std::bad_weak_ptr.
        return t.shared_from_this();
      });
}

void RegisterEnums() {
  // The strings are the names scripts use, so changing one breaks the scripts that mention it,
  // while the C++ enumerators can be reordered freely.
  LuaEnum<EasingKind>("EasingKind")
      .Value("Linear", EasingKind::Linear)
      .Value("InQuad", EasingKind::InQuad)
      .Value("OutQuad", EasingKind::OutQuad)
      .Value("InOutQuad", EasingKind::InOutQuad)
      .Value("InCubic", EasingKind::InCubic)
      .Value("OutCubic", EasingKind::OutCubic)
      .Value("InOutCubic", EasingKind::InOutCubic)
      .Value("InBack", EasingKind::InBack)
      .Value("OutBack", EasingKind::OutBack)
      .Value("InOutBack", EasingKind::InOutBack)
      .Value("InElastic", EasingKind::InElastic)
      .Value("OutElastic", EasingKind::OutElastic)
      .Value("InOutElastic", EasingKind::InOutElastic)
      .Value("InBounce", EasingKind::InBounce)
      .Value("OutBounce", EasingKind::OutBounce)
      .Value("InOutBounce", EasingKind::InOutBounce);
  LuaEnum<RepeatMode>("RepeatMode").Value("Restart", RepeatMode::Restart).Value("Mirror", RepeatMode::Mirror);
}

}  // namespace

void RegisterTweensLua() {
  RegisterEnums();
  LuaClass<Tween> tween("Tween");
  tween.NoConstruction()
      .StaticMethod("Float", [](float from, float to, double seconds, std::function<void(float)> setter) {
        return Tween::Float(from, to, seconds, std::move(setter));
      })
      .StaticMethod("Ease", [](EasingKind kind, float t) { return Ease(kind, t); })
      .Method("Easing", [](Tween& t, EasingKind kind) {
        // The reference Easing returns is dropped on purpose; the next line returns the owning
        // pointer instead. The other setters below do the same.
        t.Easing(kind);
        return t.shared_from_this();
      })
      .Method("Delay", [](Tween& t, double seconds) {
        t.Delay(seconds);
        return t.shared_from_this();
      })
      .Method("Repeat", [](Tween& t, int count, std::optional<RepeatMode> mode) {
        // Without a mode each play restarts: a count of 3 runs start to end three times, while
        // Mirror would run the second one backwards.
        t.Repeat(count, mode.value_or(RepeatMode::Restart));
        return t.shared_from_this();
      });
  ControlMembers(tween);

  LuaClass<TweenChain> chain("TweenChain");
  chain.NoConstruction()
      .StaticMethod("New", [] { return TweenChain::Create(); })
      .Method("Then", [](TweenChain& c, std::shared_ptr<Tween> t) {
        // Throws std::invalid_argument for a null tween or one already in a chain, so a tween
        // can't be shared between two chains or added twice to one.
        c.Then(std::move(t));
        return c.shared_from_this();
      })
      .Method("With", [](TweenChain& c, std::shared_ptr<Tween> t) {
        c.With(std::move(t));
        return c.shared_from_this();
      })
      .Method("Wait", [](TweenChain& c, double seconds) {
        c.Wait(seconds);
        return c.shared_from_this();
      })
      .Method("Call", [](TweenChain& c, std::function<void()> call) {
        c.Call(std::move(call));
        return c.shared_from_this();
      });
  ControlMembers(chain);

  // These are bound directly, without wrappers, because they already return a shared tween;
  // Easing, Delay and Repeat can follow in the same expression.
  LuaClass<UiTweens>("UiTweens")
      .NoConstruction()
      .StaticMethod("Move", &UiTweens::Move)
      .StaticMethod("Scale", &UiTweens::Scale)
      .StaticMethod("Rotate", &UiTweens::Rotate)
      .StaticMethod("AnchoredPosition", &UiTweens::AnchoredPosition)
      .StaticMethod("Color", &UiTweens::Color)
      .StaticMethod("Alpha", &UiTweens::Alpha);
}

}  // namespace nuvo
