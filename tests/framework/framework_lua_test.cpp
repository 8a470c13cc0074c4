/*
 * Runs Lua chunks against the framework classes registered for scripts and checks the results from
 * both sides, in the script and through the C++ API. The fixture registers the script types first,
 * then opens a fresh Lua environment for each test. Chunks run by DoString leave their results in
 * Lua globals, and later Eval calls read those globals back as C++ values. Expected script errors
 * are caught as text and searched for the name or phrase they must contain. Files live in folders
 * under the fixture's dir, so the file tests can compare what scripts did with what is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "framework/asset_bundle_utility.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/register_framework.h"
#include "framework/resource_manager.h"
#include "resources_test_support.h"
#include "tests/support/lua_chunks.h"

namespace {

using Zel_Framework::GameConfig;
using Zel_Framework::ResourceManager;

// Stand-ins for the platform types the Lua host registers, just enough to see what the framework
// classes hand to scripts.
void RegisterPlatformStandIns() {
  static const bool done = [] {
    nuvo::LuaClass<nuvo::Object>("Object").Property("name", &nuvo::Object::Name);
    nuvo::LuaClass<nuvo::Component>("Component").Base<nuvo::Object>();
    nuvo::LuaClass<nuvo::Behaviour>("Behaviour").Base<nuvo::Component>().Property("enabled", &nuvo::Behaviour::Enabled);
    nuvo::LuaClass<nuvo::AssetBundle>("AssetBundle").Base<nuvo::Object>().Method("IsUnloaded", &nuvo::AssetBundle::IsUnloaded);
    nuvo::LuaClass<nuvo::TextAsset>("TextAsset").Base<nuvo::Object>().Property("text", &nuvo::TextAsset::Text);
    nuvo::LuaClass<nuvo::Texture2D>("Texture2D").Base<nuvo::Object>().Property("width", &nuvo::Texture2D::Width);
    return true;
  }();
  (void)done;
}

// Owns the Lua environment on top of the resources fixture, which supplies the temporary dir.
// Tests should go through Eval and ErrorOf so that chunks share one environment and see each
// other's globals.
class FrameworkLuaTest : public holdfasts_test::ResourcesTest {
 protected:
  // The base set-up comes first because the TEMP global below is built from dir. The type
  // registrations follow, and the environment is opened last.
  void SetUp() override {
    ResourcesTest::SetUp();
    RegisterPlatformStandIns();
    const nuvo::ModuleList modules{Zel_Framework::FrameworkModule()};
    modules.RegisterScriptTypes();
    // Registering again changes nothing (no doubled overloads).
    modules.RegisterScriptTypes();
    // The registry is complete before the environment opens.
    env = std::make_unique<nuvo::LuaEnv>();
    env->Global().Set("TEMP", dir.Path("persistent"));  // the writable data folder
  }
  void TearDown() override {
    // Closing the environment here drops the bundle handles scripts still hold while the base
    // fixture is still set up. Left to the member's destructor, that would happen only after the
    // base TearDown.
    env.reset();
    ResourcesTest::TearDown();
  }

  // The chunk must use return to give a value. Globals set by earlier chunks are visible to it,
  // but a local such as rm ends with its own chunk and has to be fetched again.
  nuvo::LuaValue Eval(const std::string& chunk) { return holdfasts::test::EvalChunk(*env, chunk); }
  // For chunks that are expected to fail: gives the text of the script error so that tests can
  // search it.
  std::string ErrorOf(const std::string& chunk) { return holdfasts::test::ScriptErrorOf(*env, chunk); }
  // Hands the bundle to scripts the way a bundle download does: a shared handle that only the
  // script holds.
  void GiveScript(const std::string& global, std::unique_ptr<nuvo::AssetBundle> bundle) {
    // Converting to shared_ptr empties the parameter, so C++ keeps no owner here.
    // ManifestFromScripts depends on this when it sets its global to nil and collects garbage to
    // let the bundle go.
    env->Global().Set(global, std::shared_ptr<nuvo::AssetBundle>(std::move(bundle)));
  }
  // The texture and the sprite share one asset path, so loading that path with sub-assets gives
  // two objects. Each call builds a separate bundle under the same name, which is how the
  // duplicate case is made.
  std::unique_ptr<nuvo::AssetBundle> UiBundle() {
    nuvo::AssetBundleWriter w("ui/icon_png.assetbundle");
    w.AddTexture("Assets/Resources/UI/Icon.png", Picture(8, 4));
    w.AddSprite("Assets/Resources/UI/Icon.png", "icon_0", nuvo::Rect{0, 0, 4, 4});
    return Load(w);
  }
  // One map line ties a bundle name to an asset path, split by '|'. The path lacks the
  // Assets/Resources/ prefix, so a script's "UI/Icon.png" leads to ui/icon_png.assetbundle, the
  // name UiBundle writes.
  std::unique_ptr<nuvo::AssetBundle> MapBundle() {
    nuvo::AssetBundleWriter w("assetsmap_bytes.assetbundle");
    w.AddTextAsset("Assets/Resources/AssetsMap.bytes", std::string_view("ui/icon_png.assetbundle|UI/Icon.png\n"));
    return Load(w);
  }

  // Made anew in SetUp, so no script global carries over from one test to the next.
  std::unique_ptr<nuvo::LuaEnv> env;
};

// Scripts reach the one manager, hand it bundles they hold, load assets through the map, and see
// deleted bundles' assets as destroyed; a duplicate becomes a script error naming the bundle.
TEST_F(FrameworkLuaTest, ResourceManagerFromScripts) {
  GiveScript("ui", UiBundle());
  GiveScript("ui_again", UiBundle());
  GiveScript("map", MapBundle());
  // The map bundle is added before InitAssetsMap, which takes the map from it, and LoadAsset comes
  // after because it finds the bundle through that map. Names without local stay global for the
  // checks below.
  env->DoString(R"(
    local rm = Zel_Framework.ResourceManager.Instance
    rm:AddAssetBundle(ui)
    rm:AddAssetBundle(map)
    rm:InitAssetsMap()
    icon = rm:LoadAsset("UI/Icon.png")
    pieces = rm:LoadAssetWithSubAssets("UI/Icon.png")
    same = rm:GetAssetBundle("ui/icon_png.assetbundle") == ui
    missing = rm:GetAssetBundle("nope.assetbundle")
  )");
  // The C++ instance is the same object the script used, so the two bundles added from Lua are
  // counted here.
  ResourceManager* rm = ResourceManager::Instance();
  EXPECT_EQ(rm->AssetBundleCount(), 2u);
  EXPECT_TRUE(Eval("return Zel_Framework.ResourceManager.Instance == Zel_Framework.ResourceManager.Instance").AsBoolean());
  // 8 is the width UiBundle gives its picture, so the path resolved to the texture and not to the
  // 4 by 4 sprite.
  EXPECT_EQ(Eval("return icon.width").AsInteger(), 8);
  EXPECT_EQ(Eval("return #pieces").AsInteger(), 2);
  EXPECT_TRUE(Eval("return same").AsBoolean());
  // Asking for an unknown bundle gives nil, not a script error.
  EXPECT_TRUE(Eval("return missing == nil").AsBoolean());

  const std::string error = ErrorOf("Zel_Framework.ResourceManager.Instance:AddAssetBundle(ui_again)");
  EXPECT_NE(error.find("ui/icon_png.assetbundle"), std::string::npos) << error;
  EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
  // A nil bundle raises a script error here, unlike Manifest's LoadFromAssetbundle, which logs it
  // and goes on.
  EXPECT_NE(ErrorOf("Zel_Framework.ResourceManager.Instance:AddAssetBundle(nil)").find("none was given"),
            std::string::npos);

  // The second name was never added; deleting it must pass quietly, so the chunk is expected to
  // run to its end.
  env->DoString(R"(
    local rm = Zel_Framework.ResourceManager.Instance
    rm:DeleteAssetBundle("ui/icon_png.assetbundle")
    rm:DeleteAssetBundle("unknown.assetbundle")
  )");
  // The icon variable still holds its Lua object, so a plain nil test would not notice the change;
  // IsNull reports that the asset behind it is destroyed. The script's own handle likewise keeps
  // ui callable after the unload.
  EXPECT_TRUE(Eval("return IsNull(icon)").AsBoolean());
  EXPECT_TRUE(Eval("return ui:IsUnloaded()").AsBoolean());
  // The map still lists the path, but its bundle is gone, so the load gives nil.
  EXPECT_TRUE(Eval("return Zel_Framework.ResourceManager.Instance:LoadAsset('UI/Icon.png') == nil").AsBoolean());
  env->DoString("Zel_Framework.ResourceManager.Instance:ClearAllAssetBundle()");
  EXPECT_EQ(rm->AssetBundleCount(), 0u);
  // Clearing drops the bundles but keeps the parsed map with its single entry. A lookup therefore
  // still finds a bundle name with no bundle behind it, and the sub-asset form answers with an
  // empty list where LoadAsset gives nil.
  EXPECT_EQ(rm->AssetsMapDic().size(), 1u);
  EXPECT_TRUE(Eval("return #Zel_Framework.ResourceManager.Instance:LoadAssetWithSubAssets('UI/Icon.png') == 0").AsBoolean());
}

// A script-made Manifest: defaults, loading from a bundle (nil is logged and changes nothing),
// hashes, dependencies, CompareTo, the disk copy, and its read-only properties.
TEST_F(FrameworkLuaTest, ManifestFromScripts) {
  nuvo::AssetBundleWriter w("AssetBundles");
  // Each entry is a name, a hash, its dependencies and a variant. Only b has a dependency and a
  // variant, so the checks below can tell the two bundles apart.
  w.AddManifest({{"a.assetbundle", *nuvo::Hash128::Parse("0123456789abcdef0123456789abcdef"), {}, ""},
                 {"b.assetbundle", *nuvo::Hash128::Parse("fedcba9876543210fedcba9876543210"), {"a.assetbundle"}, "hd"}});
  GiveScript("mb", Load(w));
  // The nil load follows a good one, so the later checks show that the loaded data survived it.
  // Dropping mb and collecting removes the script's handle before anything is read from m, so m
  // must not need the script to keep the bundle. The first save happens before SaveBytes has
  // supplied any content, the second after.
  env->DoString(R"(
    local M = Zel_Framework.Manifest
    fresh = M()
    freshFacts = { fresh.Length, fresh.AssetbundleName, fresh.assetbundleManifest == nil,
                   fresh:GetAllAssetBundleNames().Length, fresh:GetAssetBundleHash("a.assetbundle").isValid }
    m = M()
    m:LoadFromAssetbundle(mb)
    m:LoadFromAssetbundle(nil)
    mb = nil
    collectgarbage()
    names = m:GetAllAssetBundleNames()
    hash = m:GetAssetBundleHash("b.assetbundle"):ToString()
    sameHash = m:GetAssetBundleHash("a.assetbundle"):Equals(m:GetAssetBundleHash("a.assetbundle"))
    deps = m:GetAllDependencies("b.assetbundle")
    direct = m:GetDirectDependencies("b.assetbundle")
    variants = m:GetAllAssetBundlesWithVariant()
    changed = fresh:CompareTo(m)
    unchanged = m:CompareTo(fresh)
    recorded = m.assetbundleManifest:GetAllAssetBundles()
    m:SaveToDiskCahce()
    m:SaveBytes("manifest bytes")
    m:SaveToDiskCahce()
  )");
  // table.concat takes only strings and numbers, so the booleans go through tostring first.
  EXPECT_EQ(Eval("return table.concat({tostring(freshFacts[1]), freshFacts[2], tostring(freshFacts[3]), "
                 "tostring(freshFacts[4]), tostring(freshFacts[5])}, ',')")
                .AsString(),
            "0,AssetBundles,true,0,false");
  // The one error belongs to the nil load, so the save made before SaveBytes must not log an error
  // of its own.
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 1);
  EXPECT_EQ(Eval("return m.Length").AsInteger(), 2);
  // Arrays from the host are indexed from 1 in scripts and carry a Length, while the list
  // CompareTo returns is measured with the # operator.
  EXPECT_EQ(Eval("return names[1] .. ',' .. names[2]").AsString(), "a.assetbundle,b.assetbundle");
  EXPECT_EQ(Eval("return hash").AsString(), "fedcba9876543210fedcba9876543210");
  EXPECT_TRUE(Eval("return sameHash").AsBoolean());
  // Lua joins numbers as text, so this reads as a count of 1 and the name, twice. Since a has no
  // dependencies itself, the full and the direct lists of b agree.
  EXPECT_EQ(Eval("return deps.Length .. deps[1] .. direct.Length .. direct[1]").AsString(), "1a.assetbundle1a.assetbundle");
  EXPECT_EQ(Eval("return variants[1]").AsString(), "b.assetbundle");
  // CompareTo lists what the argument has and the receiver lacks: the empty manifest misses both
  // bundles of m, while m misses nothing from the empty one.
  EXPECT_EQ(Eval("return #changed .. ',' .. #unchanged").AsString(), "2,0");
  EXPECT_EQ(Eval("return recorded[2]").AsString(), "b.assetbundle");
  EXPECT_EQ(holdfasts_test::ReadFile(dir.Path("persistent/AssetBundles/AssetBundles")), "manifest bytes");
  EXPECT_NE(ErrorOf("m.Length = 3").find("read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("m.AssetbundleName = 'x'").find("read-only"), std::string::npos);
}

// GameUtility's statics: the constant, the network reads, both GetSpecifyFilesInFolder forms (and
// its defaults), file operations, digests and the cipher; a host failure becomes a script error.
TEST_F(FrameworkLuaTest, GameUtilityFromScripts) {
  // The upper-case extension tests case folding in the filters, and the file in sub tests that
  // listings go into subfolders.
  for (const char* name : {"list/a.png", "list/b.PNG", "list/sub/c.txt"}) holdfasts_test::WriteFile(dir.Path("persistent/" + std::string(name)), "x");
  // The filter is either a table of extensions or a pattern string. With a table, a third argument
  // of true turns the filter round and leaves those extensions out. The folders of out do not
  // exist beforehand, so the first write has to create them.
  env->DoString(R"(
    local G = GameUtility
    folder = G.CombineToNuvoPath(TEMP, "list")
    noPng = G.GetSpecifyFilesInFolder(folder, {".png"}, true)
    txt = G.GetSpecifyFilesInFolder(folder, "*.txt")
    all = G.GetSpecifyFilesInFolder(folder)
    onlyPng = G.GetSpecifyFilesInFolder(folder, {".png"})
    files = G.GetAllFilesInFolder(folder)
    dirs = G.GetAllDirsInFolder(folder)
    local out = G.CombineToNuvoPath(TEMP, "out/deep/t.txt")
    wrote = G.SafeWriteAllText(out, "héllo")
    readBack = G.SafeReadAllText(out)
    bytes = G.SafeReadAllBytes(out)
    missing = G.SafeReadAllText(G.CombineToNuvoPath(TEMP, "none.txt"))
    G.SafeWriteAllLines(out, {"one", "two"})
    lines = G.SafeReadAllLines(out)
    G.SafeWriteAllBytes(out, "raw")
    md5 = G.MD5FileByContent("")
    local key = "0123456789abcdef"
    plain = G.ConductDecrypt(G.ConductEncryption("secret text", key), key)
  )");
  // Builds expected paths with the function the scripts use, so both sides have the same
  // separators.
  const auto path = [&](const std::string& rest) { return GameUtility::CombineToNuvoPath(dir.Path("persistent/list"), rest); };
  EXPECT_EQ(Eval("return GameUtility.AssetsFolderName").AsString(), "Assets");
  // Compared with the C++ result, not a fixed value, because the answer follows the current
  // network state.
  EXPECT_EQ(Eval("return GameUtility.NetAvailable").AsBoolean(), GameUtility::NetAvailable());
  EXPECT_EQ(Eval("return GameUtility.IsWifi").AsBoolean(), GameUtility::IsWifi());
  // C++ turns the four backslashes into two and Lua turns those into one, so the function receives
  // a single backslash.
  EXPECT_EQ(Eval("return GameUtility.FormatToNuvoPath('a\\\\b')").AsString(), "a/b");
  EXPECT_EQ(Eval("return GameUtility.GetFileExtension('x/Y.PNG')").AsString(), ".png");
  // Count and first entry are joined in one string. Only c.txt remains, so excluding .png also
  // left out b.PNG.
  EXPECT_EQ(Eval("return noPng.Length .. noPng[1]").AsString(), "1" + path("sub/c.txt"));
  EXPECT_EQ(Eval("return txt.Length .. txt[1]").AsString(), "1" + path("sub/c.txt"));
  // Three files counting the one in sub, the same three from the unfiltered call, and one
  // directory, sub itself.
  EXPECT_EQ(Eval("return all.Length .. ',' .. files.Length .. ',' .. dirs.Length").AsString(), "3,3,1");
  EXPECT_EQ(Eval("return onlyPng.Length .. onlyPng[1]").AsString(), "2" + path("a.png"));  // b.PNG too
  EXPECT_TRUE(Eval("return wrote").AsBoolean());
  EXPECT_EQ(Eval("return readBack").AsString(), "héllo");
  // Five characters but six bytes, since é takes two in UTF-8.
  EXPECT_EQ(Eval("return bytes.Length").AsInteger(), 6);
  EXPECT_TRUE(Eval("return missing == nil").AsBoolean());
  EXPECT_EQ(Eval("return lines[1] .. lines[2]").AsString(), "onetwo");
  // The same file was written as text, then as lines, then as bytes. Finding just "raw" shows that
  // each write replaces the content instead of adding to it.
  EXPECT_EQ(holdfasts_test::ReadFile(dir.Path("persistent/out/deep/t.txt")), "raw");
  EXPECT_EQ(Eval("return md5").AsString(), "d41d8cd98f00b204e9800998ecf8427e");
  // ConductDecrypt hands back an array of bytes, not a string, so the script rebuilds the text
  // byte by byte.
  EXPECT_EQ(Eval("local s = '' for i = 1, plain.Length do s = s .. string.char(plain[i]) end return s").AsString(),
            "secret text");
  // The key is 9 bytes long, and AES takes 16, 24 or 32. The error has to name the function as the
  // script calls it.
  const std::string error = ErrorOf("GameUtility.ConductEncryption('x', 'short key')");
  EXPECT_NE(error.find("GameUtility.ConductEncryption"), std::string::npos) << error;
  // A number is neither an extension table nor a pattern string, so no form of the function
  // accepts it.
  EXPECT_NE(ErrorOf("return GameUtility.GetSpecifyFilesInFolder(folder, 5)").find("GameUtility.GetSpecifyFilesInFolder"),
            std::string::npos);
}

// Every GameUtility operation that takes a path keeps to the game's folders: writes, creating,
// deleting and renaming inside the writable data folder only, reads and listings also in the packaged
// data folder. A refusal is the operation's failure value and one error line; nothing outside changes.
TEST_F(FrameworkLuaTest, GameUtilityKeepsToTheGameFolders) {
  // The outside folder is a sibling of persistent and package under the same dir, so a path can
  // reach it from TEMP with a single "..".
  holdfasts_test::WriteFile(dir.Path("outside/keep.txt"), "keep");
  holdfasts_test::WriteFile(dir.Path("persistent/mine.txt"), "mine");
  holdfasts_test::WriteFile(dir.Path("package/p.txt"), "packaged");
  // Set after the environment was opened, so the folder check has to read the packaged path at the
  // time of each call.
  context.paths.packaged = dir.Path("package");
  env->Global().Set("OUT", dir.Path("outside"));
  env->Global().Set("PKG", dir.Path("package"));
  holdfasts_test::LogCapture log;
  // The cases run in order on the same files. The one with '/../' starts with the writable
  // folder's text but leads out of it, so comparing prefixes of the raw path is not enough.
  // SafeClearDir(TEMP) shows that the writable root itself is refused, not just what lies beyond
  // it. Rename and copy are tried with each of their two paths outside, and the packaged folder
  // may be read, listed and copied from but not written.
  struct Case {
    const char* call;    // a script expression
    const char* result;  // what it gives, as tostring shows it
    const char* refused;  // the operation named in the one error line; "" when allowed
  } cases[] = {
      {"G.SafeWriteAllText(TEMP .. '/../outside/x.txt', 'p')", "false", "SafeWriteAllText"},
      {"G.SafeWriteAllBytes(OUT .. '/x.bin', 'p')", "false", "SafeWriteAllBytes"},
      {"G.SafeWriteAllLines(OUT .. '/x.txt', {'p'})", "false", "SafeWriteAllLines"},
      {"G.SafeWriteAllText(PKG .. '/x.txt', 'p')", "false", "SafeWriteAllText"},
      {"G.SafeReadAllText(OUT .. '/keep.txt')", "nil", "SafeReadAllText"},
      {"G.SafeReadAllBytes(OUT .. '/keep.txt')", "nil", "SafeReadAllBytes"},
      {"G.SafeReadAllLines('/etc/hostname')", "nil", "SafeReadAllLines"},
      {"G.SafeReadAllText(PKG .. '/p.txt')", "packaged", ""},
      {"G.GetAllFilesInFolder(OUT)", "nil", "GetAllFilesInFolder"},
      {"G.GetSpecifyFilesInFolder(OUT, '*.txt')", "nil", "GetSpecifyFilesInFolder"},
      {"G.GetAllDirsInFolder(TEMP .. '/..').Length", "0", "GetAllDirsInFolder"},
      {"G.GetAllFilesInFolder(PKG).Length", "1", ""},
      {"G.CheckDirAndCreateWhenNeeded(OUT .. '/made')", "nil", "CheckDirAndCreateWhenNeeded"},
      {"G.CheckFileAndCreateDirWhenNeeded(OUT .. '/made2/f.txt')", "nil", "CheckFileAndCreateDirWhenNeeded"},
      {"G.DeleteDirectory(OUT)", "nil", "DeleteDirectory"},
      {"G.SafeDeleteDir(OUT)", "false", "SafeDeleteDir"},
      {"G.SafeClearDir(TEMP)", "false", "SafeClearDir"},
      {"G.SafeDeleteFile(OUT .. '/keep.txt')", "false", "SafeDeleteFile"},
      {"G.SafeRenameFile(OUT .. '/keep.txt', TEMP .. '/stolen.txt')", "false", "SafeRenameFile"},
      {"G.SafeRenameFile(TEMP .. '/mine.txt', OUT .. '/keep.txt')", "false", "SafeRenameFile"},
      {"G.SafeCopyFile('/etc/hostname', TEMP .. '/h.txt')", "false", "SafeCopyFile"},
      {"G.SafeCopyFile(TEMP .. '/mine.txt', OUT .. '/copy.txt')", "false", "SafeCopyFile"},
      {"G.SafeCopyFile(PKG .. '/p.txt', TEMP .. '/p.txt')", "true", ""},
  };
  for (const Case& c : cases) {
    log.Clear();
    // The inner parentheses cut the expression to exactly one value, so an operation that returns
    // nothing becomes nil; tostring would raise an error if given no value at all.
    EXPECT_EQ(Eval(std::string("local G = GameUtility; return tostring((") + c.call + "))").AsString(), c.result)
        << c.call;
    const std::vector<std::string> errors = log.Errors();
    // An empty string begins with its terminating zero, which marks the case as allowed.
    if (*c.refused == 0) {
      EXPECT_TRUE(errors.empty()) << c.call;
    } else {
      // ASSERT stops the test here on a wrong count, because the lines below index errors[0].
      ASSERT_EQ(errors.size(), 1u) << c.call;
      EXPECT_TRUE(errors[0].starts_with(std::string(c.refused) + " refused: ")) << errors[0];
      EXPECT_TRUE(errors[0].ends_with(" is outside the game's folders")) << errors[0];
    }
  }
  // Kept out of the table because this operation reports failure by raising a script error, not by
  // returning a failure value.
  EXPECT_NE(ErrorOf("GameUtility.MD5FileByPath('/etc/hostname')").find("md5file() fail"), std::string::npos);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.Path("outside"))->path().filename(), "keep.txt");
  EXPECT_EQ(holdfasts_test::ReadFile(dir.Path("outside/keep.txt")), "keep");
  // This file was the source of a refused rename and lay in the folder SafeClearDir was asked to
  // empty, so its content shows that neither went ahead.
  EXPECT_EQ(holdfasts_test::ReadFile(dir.Path("persistent/mine.txt")), "mine");
}

// AssetBundleUtility's statics, with the optional arguments left out or nil.
TEST_F(FrameworkLuaTest, AssetBundleUtilityFromScripts) {
  using U = Zel_Framework::AssetBundleUtility;
  // Most expected values here come from the same C++ functions, so what is tested is the binding
  // and its optional arguments.
  const std::string persistent = U::GetPersistentDataPath();
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetPersistentDataPath()").AsString(), persistent);
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetPersistentDataPath('version.txt')").AsString(),
            U::GetPersistentDataPath("version.txt"));
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetPersistentFilePath('a')").AsString(), "file://" + U::GetPersistentDataPath("a"));
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetStreamingAssetsDataPath(nil)").AsString(),
            U::GetStreamingAssetsDataPath());
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetStreamingAssetsFilePath('x')").AsString(),
            U::GetStreamingAssetsFilePath("x"));
  // No file x exists in the persistent folder, as the next check confirms, and the URL given is
  // the streaming assets one.
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetAssetBundleFileUrl('x')").AsString(), U::GetStreamingAssetsFilePath("x"));
  EXPECT_FALSE(Eval("return Zel_Framework.AssetBundleUtility.CheckPersistentFileExsits('x')").AsBoolean());
  // The path is put in lower case, the blank is dropped, the dot becomes an underscore and the
  // bundle suffix is added.
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.AssetBundlePathToAssetBundleName('UI/Main Panel.png')").AsString(),
            "ui/mainpanel_png.assetbundle");
  // A nil path gives nil back instead of a script error.
  EXPECT_TRUE(Eval("return Zel_Framework.AssetBundleUtility.AssetBundlePathToAssetBundleName(nil) == nil").AsBoolean());
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.AssetBundlePathToAssetBundleName('ui/a/b.png', 'ui/a')").AsString(),
            U::AssetBundlePathToAssetBundleName("ui/a/b.png", "ui/a").value());
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.PackagePathToAssetsPath()").AsString(), "Assets/Resources/");
  // The reverse of the call above: the Assets/Resources/ prefix is stripped.
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.AssetsPathToPackagePath('Assets/Resources/UI/x.png')").AsString(),
            "UI/x.png");
  EXPECT_FALSE(Eval("return Zel_Framework.AssetBundleUtility.IsPackagePath('Assets/Resources')").AsBoolean());
  EXPECT_EQ(Eval("return Zel_Framework.AssetBundleUtility.GetPlatformName(0)").AsString(), "Android");
  EXPECT_TRUE(Eval("return Zel_Framework.AssetBundleUtility.GetPlatformName(6) == nil").AsBoolean());  // Linux
}

// GameConfig's constants and version; a script's write of EnablePatch reaches the host (and the
// resource manager then loads from the built-in resources); constants cannot be assigned.
TEST_F(FrameworkLuaTest, GameConfigFromScripts) {
  // The two pattern constants are single chars in C++ and must reach Lua as one-character strings;
  // as numbers they would show up here as character codes. The trailing 3, 1 and 4 are the retry
  // count, the retry delay and the version.
  EXPECT_EQ(Eval("local C = Zel_Framework.GameConfig return table.concat({C.GameName, C.AssetsFolderName, "
                 "C.LuaScriptsFolder, C.AssetBundleSuffix, C.AssetBundlesFolderName, C.AssetsPathMapFileName, "
                 "C.LuaFilesName, C.MD5FileName, C.CommonMapPattern, C.SeparatorPattern, C.VersionName, "
                 "C.downloadFailCount, C.downloadFailRetryDelay, C.GetCsVersion()}, ',')")
                .AsString(),
            "Holdfasts,Resources,GameScripts,.assetbundle,AssetBundles,AssetsMap.bytes,LuaFiles.bytes,"
            "MD5File.bytes,|,!,version.txt,3,1,4");
  EXPECT_TRUE(Eval("return Zel_Framework.GameConfig.EnablePatch").AsBoolean());

  // No bundle or map is loaded in this test, and the picture is 2 wide where UiBundle's is 8, so a
  // width of 2 below can only come from this folder.
  holdfasts_test::WriteFile(dir.Path("builtin/UI/Icon.png"), Png(2, 2));
  nuvo::Resources::SetRoot(dir.Path("builtin"));
  env->DoString("Zel_Framework.GameConfig.EnablePatch = false");
  EXPECT_FALSE(GameConfig::EnablePatch);
  EXPECT_EQ(Eval("return Zel_Framework.ResourceManager.Instance:LoadAsset('UI/Icon.png').width").AsInteger(), 2);
  EXPECT_NE(ErrorOf("Zel_Framework.GameConfig.GameName = 'x'").find("read-only"), std::string::npos);
  // A value of the wrong type is an error; the string is not taken as true, as a Lua condition
  // would do.
  EXPECT_NE(ErrorOf("Zel_Framework.GameConfig.EnablePatch = 'yes'").find("boolean"), std::string::npos);
}

}  // namespace
