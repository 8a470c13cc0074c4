// The platform types scripts use directly: the contract (every entry reachable by its script name,
// the excluded members out of reach, a non-fitting overload named), and the services with state of
// their own: Prefs across runs and a killed save, File kept to the game's folders, Scene handles.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/io/prefs.h"
#include "engine/lua/lua_error.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_component_types.h"
#include "engine/tween/tweens.h"
#include "luahost_fixture.h"

namespace luahost_test {
namespace {

class PlatformTypesTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    nuvo::RegisterUiComponentTypes();
    nuvo::Application::SetWritableDataPath((dir / "data").string());
    std::filesystem::create_directories(dir / "data");
    nuvo::Application::SetPackagedDataPath((dir / "packaged").string());
    nuvo::Prefs::Reload();
    AddBuiltInScript("Lumo/HotfixMain.lua.txt", "HotfixMain = {Start = function() end, Stop = function() end}");
    Lumo()->Init();
  }
  void TearDown() override {
    nuvo::Prefs::Reload();
    LuaHostTest::TearDown();
  }
  std::string ErrorOf(const std::string& chunk) {
    try {
      Eval(chunk);
    } catch (const nuvo::LuaError& e) {
      return e.what();
    }
    return "(no error)";
  }
};

// Every one of the platform types scripts use directly, by its script name, in the order the
// contract lists them. The common base of host values is the binding's handle itself: every handle
// answers tostring, == and IsNull alike. Types another change builds are listed apart and checked
// absent, so that this table is told when they arrive.
TEST_F(PlatformTypesTest, EveryPlatformTypeIsReachableByName) {
  const char* kEntries[][2] = {
      {"common base of host values", "IsNull"},
      {"base of platform objects", "Object"},
      {"two-component vector", "Vector2"},
      {"three-component vector", "Vector3"},
      {"four-component vector", "Vector4"},
      {"quaternion", "Quaternion"},
      {"colour", "Color"},
      {"ray", "Ray"},
      {"bounding box", "Bounds"},
      {"two-dimensional ray", "Ray2D"},
      {"frame clock", "Time"},
      {"scene object", "GameObject"},
      {"component", "Component"},
      {"enableable component", "Behaviour"},
      {"transform", "Transform"},
      {"built-in resources loader", "Resources"},
      {"text asset", "TextAsset"},
      {"animation key frame", "Keyframe"},
      {"animation curve", "AnimationCurve"},
      {"animation clip", "AnimationClip"},
      {"scripted component base", "Behaviour"},
      {"particle system", "ParticleSystem"},
      {"skinned mesh renderer", "SkinnedMeshRenderer"},
      {"renderer", "Renderer"},
      {"simple HTTP request", "HttpRequest"},
      {"list of 32-bit integers", "IntList"},
      {"callback with one text", "TextCallback"},
      {"log", "Log"},
      {"canvas group", "CanvasGroup"},
      {"key-value settings store", "Prefs"},
      {"audio source", "AudioSource"},
      {"audio listener", "AudioListener"},
      {"application object", "Application"},
      {"file functions", "File"},
      {"asset bundle", "AssetBundle"},
      {"sprite", "Sprite"},
      {"scene", "Scene"},
      {"screen", "Screen"},
      {"four-by-four matrix", "Matrix4x4"},
      {"network reachability", "NetworkReachability"},
      {"dropdown control", "Dropdown"},
      {"scene manager", "SceneManager"},
      {"configurable HTTP request", "ConfigurableHttpRequest"},
  };
  static_assert(std::size(kEntries) == 43);
  const std::set<std::string> kBuiltElsewhere = {"Renderer"};
  for (const auto& [entry, name] : kEntries) {
    const bool present = Eval(std::string("return ") + name + " ~= nil").AsBoolean();
    EXPECT_EQ(present, !kBuiltElsewhere.contains(name)) << "the " << entry << " (" << name << ")";
  }
  EXPECT_TRUE(Eval("return LuaBehaviour ~= nil and Behaviour ~= nil").AsBoolean());
  // The shared base: the same answers from any handle.
  EXPECT_EQ(Eval("local go = GameObject.Create('Base') local t = go:GetTransform()"
                 " return tostring(go) .. '|' .. tostring(t == go:GetTransform()) .. '|' .. tostring(IsNull(t))")
                .AsString(),
            "Base (GameObject)|true|false");
}

// The excluded members are script errors where their class exists; the other types of the list
// (security, canvas renderer, light, override controller, file and directory information) are
// not registered at all, so none of their members can be reached.
TEST_F(PlatformTypesTest, ExcludedMembersAreOutOfReach) {
  const char* kHidden[][2] = {
      {"HttpRequest.Get('http://127.0.0.1:9/')", "movie"},
      {"HttpRequest.Get('http://127.0.0.1:9/')", "GetMovieTexture"},
      {"Texture2D", "alphaIsTransparency"},
      {"Application", "ExternalEval"},
      {"GameObject.Create('N')", "networkView"},
      {"GameObject.Create('N'):GetTransform()", "networkView"},
      {"GameObject.Create('N'):AddComponent('LuaBehaviour')", "runInEditMode"},
      {"File", "GetAccessControl"},
      {"File", "SetAccessControl"},
  };
  for (const auto& [holder, member] : kHidden) {
    const std::string error = ErrorOf(std::string("local h = ") + holder + " return h." + member);
    EXPECT_NE(error.find(std::string(member) + " is not accessible from scripts"), std::string::npos) << holder << " " << error;
  }
  for (const char* type : {"FileSecurity", "DirectorySecurity", "CanvasRenderer", "Light", "AnimatorOverrideController",
                           "FileInfo", "DirectoryInfo"})
    EXPECT_FALSE(Eval(std::string("return ") + type + " ~= nil").AsBoolean()) << type;
  // File creation with a buffer size, options or security is no overload of Create.
  EXPECT_NE(ErrorOf("File.Create('x.txt', 4096, 0)").find("File.Create expects (string) but got (string, integer, integer)"),
            std::string::npos);
}

// Arguments that fit no overload: the error names the class and the member, and what fits.
TEST_F(PlatformTypesTest, NonFittingOverloadNamesClassAndMember) {
  EXPECT_NE(ErrorOf("Bounds(Vector3.zero, Vector3.one):Encapsulate('x')")
                .find("Bounds.Encapsulate expects (Vector3) or (Bounds) but got (string)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Prefs.SetInt('k', 1.5)").find("Prefs.SetInt expects (string, integer) but got (string, number)"),
            std::string::npos);
}

// Values survive a restart (another process reads them), and a process killed while saving
// leaves the old file or the new one, never a torn mix.
TEST_F(PlatformTypesTest, PrefsSurviveRestartsAndKilledSaves) {
  Eval("Prefs.SetInt('level', 7) Prefs.SetFloat('volume', 0.25) Prefs.SetString('name', 'Mei') Prefs.Save()");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // a later run of the game
    nuvo::Prefs::Reload();
    const bool same = nuvo::Prefs::GetInt("level") == 7 && nuvo::Prefs::GetFloat("volume") == 0.25f &&
                      nuvo::Prefs::GetString("name") == "Mei" && nuvo::Prefs::GetInt("name", -1) == -1;
    _exit(same ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  for (int round = 0; round < 8; ++round) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // saves large versions as fast as it can until killed
      for (int i = 0;; ++i) {
        nuvo::Prefs::SetInt("n", i);
        nuvo::Prefs::SetString("payload", std::string(200000, static_cast<char>('a' + i % 26)));
        nuvo::Prefs::Save();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    nuvo::Prefs::Reload();
    const int n = nuvo::Prefs::GetInt("n", -1);
    const std::string payload = nuvo::Prefs::GetString("payload");
    if (n >= 0) {
      EXPECT_EQ(payload, std::string(200000, static_cast<char>('a' + n % 26))) << "round " << round;
    }
    EXPECT_EQ(nuvo::Prefs::GetInt("level"), 7) << "round " << round;
  }
  EXPECT_TRUE(Lines(nuvo::LogType::Warning).empty());
}

// An unreadable file: one warning, an empty store, and the next save replaces it.
TEST_F(PlatformTypesTest, UnreadablePrefsStartEmpty) {
  dir.WriteFile("data/prefs.json", "{ torn");
  EXPECT_EQ(Eval("return Prefs.GetInt('level', 3)").AsInteger(), 3);
  EXPECT_EQ(Lines(nuvo::LogType::Warning).size(), 1u);
  Eval("Prefs.SetString('k', 'v') Prefs.DeleteKey('nothing') assert(Prefs.HasKey('k')) assert(Prefs.Save())");
  nuvo::Prefs::Reload();
  EXPECT_EQ(nuvo::Prefs::GetString("k"), "v");
  Eval("Prefs.DeleteAll() Prefs.Save()");
  nuvo::Prefs::Reload();
  EXPECT_FALSE(nuvo::Prefs::HasKey("k"));
  EXPECT_EQ(Lines(nuvo::LogType::Warning).size(), 1u);
}

// Saved by itself when the application pauses.
TEST_F(PlatformTypesTest, PrefsSaveAtPause) {
  Eval("Prefs.SetInt('coins', 12)");
  nuvo::Application::SetPaused(true);
  Frames(1);
  nuvo::Application::SetPaused(false);
  nuvo::Prefs::Reload();
  EXPECT_EQ(nuvo::Prefs::GetInt("coins"), 12);
}

// File works in the writable folder and refuses everything outside the game's folders.
TEST_F(PlatformTypesTest, FileKeptToTheGameFolders) {
  const std::string data = (dir / "data").string();
  Env().Global().Set("DATA", data);
  Eval(R"(
    local p = DATA .. '/notes.txt'
    File.WriteAllText(p, 'one\n')
    File.AppendAllText(p, 'two\n')
    assert(File.ReadAllText(p) == 'one\ntwo\n')
    local lines = File.ReadAllLines(p) assert(#lines == 2 and lines[2] == 'two')
    File.WriteAllBytes(DATA .. '/b.bin', '\0\1\2') assert(#File.ReadAllBytes(DATA .. '/b.bin') == 3)
    File.Copy(p, DATA .. '/copy.txt')
    assert(not pcall(File.Copy, p, DATA .. '/copy.txt'))
    File.Copy(DATA .. '/b.bin', DATA .. '/copy.txt', true) assert(#File.ReadAllText(DATA .. '/copy.txt') == 3)
    File.Move(DATA .. '/copy.txt', DATA .. '/moved.txt') assert(not File.Exists(DATA .. '/copy.txt'))
    File.Delete(DATA .. '/moved.txt') assert(not File.Exists(DATA .. '/moved.txt'))
    File.Create(DATA .. '/empty.txt') assert(File.ReadAllText(DATA .. '/empty.txt') == '')
    File.WriteAllLines(DATA .. '/l.txt', {'a', 'b'}) assert(File.ReadAllText(DATA .. '/l.txt') == 'a\nb\n')
  )");
  dir.WriteFile("outside/secret.txt", "x");
  const std::string outside = (dir / "outside/secret.txt").string();
  Env().Global().Set("OUTSIDE", outside);
  for (const char* call : {"File.ReadAllText(OUTSIDE)", "File.WriteAllText(OUTSIDE, 'y')", "File.AppendAllText(OUTSIDE, 'y')",
                           "File.Delete(OUTSIDE)", "File.Copy(OUTSIDE, DATA .. '/c.txt')", "File.Copy(DATA .. '/l.txt', OUTSIDE, true)",
                           "File.Move(DATA .. '/l.txt', OUTSIDE)", "File.Create(DATA .. '/../outside/new.txt')"}) {
    const std::string error = ErrorOf(call);
    EXPECT_NE(error.find("is outside the game's folders"), std::string::npos) << call << ": " << error;
  }
  EXPECT_FALSE(Eval("return File.Exists(OUTSIDE)").AsBoolean());
  EXPECT_EQ(std::filesystem::file_size(dir / "outside/secret.txt"), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "outside/new.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/l.txt"));
  EXPECT_NE(ErrorOf("File.ReadAllText(DATA .. '/missing.txt')").find("File.ReadAllText: cannot read"), std::string::npos);
}

// A scene handle names its scene and reads as unloaded after the next scene load.
TEST_F(PlatformTypesTest, SceneHandleReadsUnloadedAfterALoad) {
  scenes["Next"] = R"({"name": "Next", "objects": [{"name": "Root"}]})";
  Eval("GameObject.Create('A') SCENE = SceneManager.GetActiveScene()");
  EXPECT_TRUE(Eval("return SCENE:IsLoaded() and #SCENE:GetRootGameObjects() >= 1 and SCENE == SceneManager.GetActiveScene()").AsBoolean());
  Eval("SceneManager.LoadScene('Next')");
  Frames(1);
  EXPECT_TRUE(Eval("return not SCENE:IsLoaded() and #SCENE:GetRootGameObjects() == 0").AsBoolean());
  EXPECT_EQ(Eval("local s = SceneManager.GetActiveScene() return s.name .. ' ' .. s:GetRootGameObjects()[1]:Name()").AsString(),
            "Next Root");
  EXPECT_NE(Eval("return tostring(SCENE)").AsString().find("(unloaded)"), std::string::npos);
}

// Small services: reachability, dpi, the canvas group's fields, IntList and the one-text callback.
TEST_F(PlatformTypesTest, SmallServices) {
  EXPECT_TRUE(Eval(R"(
    assert(Application.InternetReachability() == NetworkReachability.ReachableViaLocalAreaNetwork)
    assert(Screen.dpi > 0)
    local group = GameObject.Create('G'):AddComponent('CanvasGroup')
    group.alpha = 0.5 group.interactable = false
    assert(group.alpha == 0.5 and not group.interactable and group.blocksRaycasts)
    local list = IntList.New({3, 4}) list[#list + 1] = 5
    assert(#list == 3 and list[3] == 5)
    assert(not pcall(function() list[1] = 1.5 end))
    local got
    TextCallback(function(s) got = s end):Invoke('hi')
    return got == 'hi'
  )").AsBoolean());
}

// The sample game's login screen: its heading is a transform that a tween grows into place.
TEST_F(PlatformTypesTest, TheLoginScreenTweensItsHeading) {
  std::map<std::string, std::string> scripts;
  for (const char* name : {"UI/LoginView.lua.txt", "Lumo/Config.lua.txt", "Lumo/ErrorReport.lua.txt", "Platform/Callbacks.lua.txt"}) {
    std::ifstream in(std::string(HOLDFASTS_SOURCE_DIR) + "/content/GameScripts/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    scripts[name] = text.str();
  }
  AddScriptsBundle(scripts);
  nuvo::GameObject* title = nuvo::GameObject::Create("Title");
  auto* heading = title->AddComponent<nuvo::RectTransform>();
  title->AddComponent<nuvo::Text>();
  nuvo::GameObject* view = nuvo::GameObject::Create("LoginView");
  view->SetActive(false);
  auto* login = view->AddComponent<LuaBehaviour>();
  login->luaScriptPath = "UI.LoginView";
  login->injections.push_back(Injection{"title", nuvo::Ref<nuvo::GameObject>(title)});
  view->SetActive(true);
  Frames(2);  // Start, then the first step of the tween
  EXPECT_GT(heading->localScale.x, 0.9f);
  EXPECT_LT(heading->localScale.x, 1.0f);
  Frames(5);
  EXPECT_FLOAT_EQ(heading->localScale.x, 1.0f);
  EXPECT_FLOAT_EQ(heading->localScale.y, 1.0f);
  nuvo::Tweens::Clear();
}

// A restart ends the scripts' tweens, so the old environment holds nothing of the host's and goes.
TEST_F(PlatformTypesTest, ARestartEndsTheScriptsTweens) {
  Eval("Tween.Float(0, 1, 10, function(v) V = v end):WhenDone(function() end)");
  Frames(1);
  nuvo::LuaEnv* old = &Env();
  EXPECT_GT(old->HeldReferences(), 0);
  Lumo()->Restart();
  EXPECT_EQ(nuvo::Tweens::Count(), 0u);
  EXPECT_NE(&Env(), old);
  for (const std::string& f : Failures()) EXPECT_EQ(f.find("held"), std::string::npos) << f;  // no refused disposal
}

}  // namespace
}  // namespace luahost_test
