// Script registrations of the engine's own types: objects, scene objects and components, the
// frame clock, the log, the application, scene loading, the waits of step routines and the Lua
// environment itself. Script names are the C++ names; members keep their C++ spelling.

#include "engine/lua/engine_types_lua.h"

#include <optional>
#include <string>

#include "engine/core/application.h"
#include "engine/core/async_operation.h"
#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/component_types.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/network_reachability.h"
#include "engine/core/host_context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_handle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/math_types_lua.h"
#include "engine/lua/script_shapes.h"

namespace nuvo {
namespace {

// True when `component`'s registered class, or one of its bases, is called `typeName`; also
// accepts the name the scene documents use for the type.
bool IsOfType(Component* component, const std::string& typeName) {
  // typeid of the dereferenced pointer gives the component's dynamic type, so the walk starts at
  // its own class and goes up through the bases. The name of a base class therefore matches a
  // derived component. A null result from FindClass skips the loop and leaves the decision to the
  // lookup below.
  const auto& registry = lua_detail::LuaRegistry::Instance();
  for (const lua_detail::ClassInfo* c = registry.FindClass(typeid(*component)); c != nullptr; c = c->base)
    if (c->qualifiedName == typeName) return true;
  // Registered under another name, or not registered: compare with a fresh instance of the type.
  if (const ComponentTypes::Entry* entry = ComponentTypes::Find(typeName)) {
    // The probe exists only for its type and is destroyed on return. Such a comparison runs the
    // constructor of a component that belongs to no object, so that constructor must not rely on
    // an owner.
    std::unique_ptr<Component> probe = entry->factory();
    // Exact types are compared: unlike in the walk above, the name of a base type does not match a
    // derived component here. A factory that returns null matches nothing.
    return probe != nullptr && typeid(*probe) == typeid(*component);
  }
  return false;
}

// Bound as GameObject's AddComponent, with the object as first parameter. Names are looked up in
// ComponentTypes alone, so a class name that GetComponentByName accepts through the script
// registry raises an error here unless ComponentTypes knows it too.
Component* AddComponentByName(GameObject& object, const std::string& typeName) {
  const ComponentTypes::Entry* entry = ComponentTypes::Find(typeName);
  if (entry == nullptr) throw LuaError("no component type called '" + typeName + "'");
  return object.AddComponent(entry->factory());
}

// Returns the first match in the order of Components(), so of two components of one type the later
// one is not reachable through this call.
Component* GetComponentByName(const GameObject& object, const std::string& typeName) {
  for (const auto& c : object.Components())
    if (IsOfType(c.get(), typeName)) return c.get();
  // No match gives null, while AddComponentByName throws for an unknown name. To a script, a
  // misspelt type name looks the same as a missing component.
  return nullptr;
}

// Scripts cannot pass C++ template arguments, so components are added and fetched by type name
// through the two functions above. The lambdas fill in left-out arguments, unwrap Ref parameters
// and turn bad input into script errors.
void RegisterObjects() {
  LuaClass<GameObject>("GameObject")
      .Base<Object>()
      .NoConstruction()
      .StaticMethod("Create",
                    [](const std::string& name, std::optional<GameObject*> parent) {
                      // A left-out parent reaches Create as a null pointer.
                      return GameObject::Create(name, parent.value_or(nullptr));
                    })
      .StaticMethod("Find", [](const std::string& nameOrPath) { return GameObject::Find(nameOrPath); })
      .StaticMethod("DontDestroyOnLoad", [](GameObject* object) { DontDestroyOnLoad(object); })
      .Method("AddComponent", &AddComponentByName)
      .Method("GetComponent", &GetComponentByName)
      .Method("Parent", &GameObject::Parent)
      .Method("SetParent", [](GameObject& object, Ref<GameObject> parent) { object.SetParent(parent.Get()); })
      .Method("ChildCount", &GameObject::ChildCount)
      .Method("Child", [](const GameObject& object, int index) {
        // Children count from 0, unlike host arrays, which count from 1. With three children, 0 to
        // 2 are valid and 3 raises "out of range (0 to 2)". The count becomes signed before 1 is
        // subtracted, so an object without children reports "0 to -1" instead of a huge wrapped
        // number.
        if (index < 0 || static_cast<std::size_t>(index) >= object.ChildCount())
          throw LuaError("child index " + std::to_string(index) + " out of range (0 to " +
                         std::to_string(static_cast<long long>(object.ChildCount()) - 1) + ")");
        return object.Child(static_cast<std::size_t>(index));
      })
      .Method("FindChild", [](const GameObject& object, const std::string& name) { return object.FindChild(name); })
      .Method("FindDescendant", [](const GameObject& object, const std::string& path) { return object.FindDescendant(path); })
      .Method("Path", &GameObject::Path)
      .Method("GetTransform", &GameObject::GetTransform)
      .Hide("networkView")
      .Method("SetActive", &GameObject::SetActive)
      .Method("ActiveSelf", &GameObject::ActiveSelf)
      .Method("ActiveInHierarchy", &GameObject::ActiveInHierarchy)
      // The scene by name only: scenes are not engine objects and die on scene loads.
      .Method("SceneName", [](const GameObject& object) {
        // An object that is in no scene gives an empty string, not an error.
        Scene* scene = object.GetScene();
        return scene != nullptr ? scene->Name() : std::string();
      });
}

void RegisterServices() {
  LuaClass<Time>("Time")
      .NoConstruction()
      .StaticMethod("TimeSinceStart", &Time::TimeSinceStart)
      .StaticMethod("DeltaTime", &Time::DeltaTime)
      .StaticMethod("FrameCount", &Time::FrameCount)
      .StaticMethod("RealtimeSinceStartup", &Time::RealtimeSinceStartup);

  LuaClass<Log>("Log")
      .NoConstruction()
      .StaticMethod("Info", [](std::string_view text) { Log::Info(text); })
      .StaticMethod("Warning", [](std::string_view text) { Log::Warning(text); })
      .StaticMethod("Error", [](std::string_view text) { Log::Error(text); });

  // Enumerators are listed by hand: a new RuntimePlatform value needs its own line here to get a
  // script name.
  LuaEnum<RuntimePlatform>("RuntimePlatform")
      .Value("Android", RuntimePlatform::Android)
      .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
      .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
      .Value("WindowsEditor", RuntimePlatform::WindowsEditor)
      .Value("OSXPlayer", RuntimePlatform::OSXPlayer)
      .Value("OSXEditor", RuntimePlatform::OSXEditor)
      .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer)
      .Value("LinuxEditor", RuntimePlatform::LinuxEditor)
      .Value("WebGLPlayer", RuntimePlatform::WebGLPlayer)
      .Value("Unknown", RuntimePlatform::Unknown);

  LuaEnum<NetworkReachability>("NetworkReachability")
      .Value("NotReachable", NetworkReachability::NotReachable)
      .Value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
      .Value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);

  // Quit without an exit code passes 0. PlatformName's result is wrapped in a std::string, so the
  // lambda returns text that it owns.
  LuaClass<Application>("Application")
      // A static member of the scripts' API: the reachability of the host context installed for the
      // run (what Network::Reachability reads; engine/lua does not link the network library).
      .StaticMethod("InternetReachability", [] { return HostContext::Current().network; })
      .NoConstruction()
      .StaticMethod("Platform", &Application::Platform)
      .StaticMethod("PlatformName", [](RuntimePlatform p) { return std::string(Application::PlatformName(p)); })
      .StaticMethod("PackagedDataPath", &Application::PackagedDataPath)
      .StaticMethod("WritableDataPath", &Application::WritableDataPath)
      .StaticMethod("DataPath", &Application::DataPath)
      .StaticMethod("Quit", [](std::optional<int> exitCode) { Application::Quit(exitCode.value_or(0)); })
      .StaticMethod("OpenURL", &Application::OpenURL)
      .StaticMethod("IsPaused", &Application::IsPaused)
      .Hide("ExternalEval");

  // Each lambda calls SceneManager::Get() when the script calls it, not at registration.
  // GetActiveScene hands out a SceneHandle instead of the scene itself, because a script may keep
  // the value after the scene is gone and can then ask IsLoaded.
  LuaClass<SceneManager>("SceneManager")
      .NoConstruction()
      .StaticMethod("LoadScene", [](const std::string& name) { SceneManager::Get().LoadScene(name); })
      .StaticMethod("ActiveSceneName", [] { return SceneManager::Get().ActiveScene().Name(); })
      .StaticMethod("FindObject", [](const std::string& nameOrPath) { return SceneManager::Get().FindObject(nameOrPath); })
      .StaticMethod("GetActiveScene", [] { return SceneHandle(SceneManager::Get().ActiveScene()); });

  // The script name "Scene" stands for SceneHandle, not for the engine's Scene class. Lua compares
  // separate userdata by identity, so __eq is needed for two handles to the same scene to compare
  // equal. The text form adds " (unloaded)" once IsLoaded is false.
  LuaClass<SceneHandle>("Scene")
      .Property("name", &SceneHandle::Name)
      .Method("IsLoaded", &SceneHandle::IsLoaded)
      .Method("GetRootGameObjects", &SceneHandle::RootObjects)
      .Operator("__eq", [](const SceneHandle& a, const SceneHandle& b) { return a == b; })
      .Operator("__tostring", [](const SceneHandle& s) { return "Scene " + s.Name() + (s.IsLoaded() ? "" : " (unloaded)"); });

  // New returns a plain vector of 32-bit integers, not an IntList object; IntList serves only as
  // the name that holds the function. Without an argument the vector is empty.
  LuaClass<IntList>("IntList").NoConstruction().StaticMethod("New", [](std::optional<std::vector<std::int32_t>> values) {
    return values.value_or(std::vector<std::int32_t>{});
  });
  // The constructor takes a std::function with one string parameter, which is how a script
  // function becomes a callback that C++ code can hold.
  LuaClass<TextCallback>("TextCallback")
      .Constructor<std::function<void(std::string)>>()
      .Method("Invoke", &TextCallback::Invoke);
}

// NextFrame and EndOfFrame are registered without members: the type alone tells which wait is
// meant. Seconds carries its duration in `value`. RoutineState and Routine are closed to
// construction, so scripts only receive them from the engine.
void RegisterWaits() {
  LuaClass<NextFrame>("NextFrame");
  LuaClass<EndOfFrame>("EndOfFrame");
  LuaClass<Seconds>("Seconds").Constructor<double>().Field("value", &Seconds::value);
  LuaClass<RoutineState>("RoutineState")
      .NoConstruction()
      .Method("Done", &RoutineState::Done)
      .Method("Name", &RoutineState::Name);
  LuaClass<Routine>("Routine").NoConstruction();
}

void RegisterLuaEnv() {
  LuaClass<LuaEnv>("LuaEnv")
      .Base<Object>()
      .NoConstruction()
      .Method("DoString",
              [](LuaEnv& env, std::string_view chunk, std::optional<std::string> chunkName) {
                // Lua uses the chunk name in error messages and tracebacks, so chunks run without
                // one all show up as "chunk". The lambda returns nothing, so values returned by
                // the chunk do not reach the calling script.
                env.DoString(chunk, chunkName.value_or("chunk"));
              })
      .Method("Tick", &LuaEnv::Tick)
      .Method("FullGc", &LuaEnv::FullGc);
}

}  // namespace

// The RegisterForLua overloads are told apart by their tag type. They stand outside the unnamed
// namespace so that the registration of a derived class in another source file can reach its base.
void RegisterForLua(LuaTag<Object>) {
  LuaClass<Object>("Object")
      .NoConstruction()
      .Method("Name", &Object::Name)
      .Method("SetName", &Object::SetName)
      .Method("InstanceId", &Object::InstanceId)
      .StaticMethod("Destroy", [](Ref<Object> object) { Destroy(object.Get()); });
}

void RegisterForLua(LuaTag<Component>) {
  LuaClass<Component>("Component")
      .Base<Object>()
      .Method("GetGameObject", &Component::GetGameObject)
      .Method("IsActiveAndEnabled", &Component::IsActiveAndEnabled)
      .Method("GetTransform", [](const Component& c) {
        // A component can exist without an owner, as the probe in IsOfType does, so the null case
        // becomes a script error instead of a null dereference.
        GameObject* object = c.GetGameObject();
        if (object == nullptr) throw LuaError("the component is not on a scene object");
        return object->GetTransform();
      })
      .Hide("networkView");
}

// Scripts stop a single routine by its name; the lambda fixes StopRoutine's parameter to a string.
void RegisterForLua(LuaTag<Behaviour>) {
  LuaClass<Behaviour>("Behaviour")
      .Base<Component>()
      .Method("Enabled", &Behaviour::Enabled)
      .Method("SetEnabled", &Behaviour::SetEnabled)
      .Method("StopRoutine", [](Behaviour& b, const std::string& name) { b.StopRoutine(name); })
      .Method("StopAllRoutines", &Behaviour::StopAllRoutines)
      .Hide("runInEditMode");
}

void RegisterForLua(LuaTag<AsyncOperation>) {
  LuaClass<AsyncOperation>("AsyncOperation")
      .Method("IsDone", &AsyncOperation::IsDone)
      .Method("Progress", &AsyncOperation::Progress);
}

// The three local fields bind straight to data members, so a script's write runs no setter. World
// values go through getters and setters. Setting eulerAngles replaces the whole rotation, and
// reading it back can give other angles for the same rotation. `parent` has only a getter here:
// scripts change it with SetParent.
void RegisterForLua(LuaTag<Transform>) {
  LuaClass<Transform>("Transform")
      .Base<Component>()
      .Field("localPosition", &Transform::localPosition)
      .Field("localRotation", &Transform::localRotation)
      .Field("localScale", &Transform::localScale)
      .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("position", &Transform::Position, &Transform::SetPosition)
      .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
      .Property("eulerAngles", [](const Transform& t) { return t.Rotation().EulerAngles(); },
                [](Transform& t, const Vector3& degrees) { t.SetRotation(Quaternion::Euler(degrees)); })
      .Property("lossyScale", &Transform::LossyScale)
      .Property("localToWorldMatrix", &Transform::LocalToWorldMatrix)
      .Property("worldToLocalMatrix", &Transform::WorldToLocalMatrix)
      .Property("parent", &Transform::Parent)
      .Property("childCount", [](const Transform& t) { return static_cast<int>(t.ChildCount()); })
      .Method("SetParent", [](Transform& t, Ref<Transform> parent, std::optional<bool> worldPositionStays) {
        // A left-out worldPositionStays counts as true.
        t.SetParent(parent.Get(), worldPositionStays.value_or(true));
      })
      .Method("GetChild", [](const Transform& t, int index) {
        // The negative test must come before the cast, which would turn -1 into a huge unsigned
        // index. An index past the last child goes on to Transform::GetChild unchanged, unlike in
        // GameObject's Child.
        if (index < 0) throw LuaError("child index " + std::to_string(index) + " out of range");
        return t.GetChild(static_cast<std::size_t>(index));
      })
      .Method("Find", &Transform::Find)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint);
}

// Math types come first because Transform's members use them. Object, Component and Behaviour then
// run in order of inheritance, before GameObject and LuaEnv, which also name Object as their base.
void RegisterEngineTypesForLua() {
  RegisterMathTypesForLua();
  RegisterForLua(LuaTag<Object>{});
  RegisterForLua(LuaTag<Component>{});
  RegisterForLua(LuaTag<Behaviour>{});
  RegisterForLua(LuaTag<AsyncOperation>{});
  RegisterForLua(LuaTag<Transform>{});
  RegisterObjects();
  RegisterServices();
  RegisterWaits();
  RegisterLuaEnv();
}

}  // namespace nuvo
