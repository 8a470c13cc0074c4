// The script side of the download classes: what scripts reach of WWWManager, DownloadVersionFile,
// the two enumerations and MD5Data, and the callbacks they pass, against a loopback server.
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/behaviour.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/net/register_net.h"
#include "framework/download_version_file.h"
#include "framework/game_utility.h"
#include "framework/register_framework.h"
#include "tests/framework/download_fixture.h"
#include "tests/support/lua_chunks.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;

// Just enough of the platform types the Lua host registers to see what the download classes hand out.
void RegisterPlatformStandIns() {
  static const bool done = [] {
    nuvo::LuaClass<nuvo::Object>("Object").Property("name", &nuvo::Object::Name);
    nuvo::LuaClass<nuvo::Component>("Component").Base<nuvo::Object>();
    nuvo::LuaClass<nuvo::Behaviour>("Behaviour").Base<nuvo::Component>();
    nuvo::LuaClass<nuvo::AssetBundle>("AssetBundle").Base<nuvo::Object>().Method("Contains", &nuvo::AssetBundle::Contains);
    return true;
  }();
  (void)done;
}

class DownloadsLuaTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    server.Routes().Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.Routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // /hop/N redirects N more times, then answers.
    server.Routes().Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) return res.set_content("arrived", "text/plain");
      res.set_redirect(server.Url("/hop/" + std::to_string(left - 1)));
    });
    server.Routes().Get("/bundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(bundleBytes, "application/octet-stream");
    });
    CloseAfterEachAnswer(server);
    server.Start();
    RegisterPlatformStandIns();
    // HttpRequest, the finished request the downloads hand out, is the net module's.
    const nuvo::ModuleList modules{nuvo::NetModule(), FrameworkModule()};
    modules.RegisterScriptTypes();
    modules.RegisterScriptTypes();  // a second call changes nothing
    // The registry is complete before the environment opens.
    env = std::make_unique<nuvo::LuaEnv>();
    env->Global().Set("BASE", server.Url());
  }
  void TearDown() override {
    env->DoString("collectgarbage()");
    DownloadTest::TearDown();
    env.reset();
  }

  nuvo::LuaValue Eval(const std::string& chunk) { return holdfasts::test::EvalChunk(*env, chunk); }
  std::string ErrorOf(const std::string& chunk) { return holdfasts::test::ScriptErrorOf(*env, chunk); }

  std::string bundleBytes;
  std::unique_ptr<nuvo::LuaEnv> env;
  holdfasts::test::TestHttpServer server;
};

// The enumerations carry their numbers; MD5Data and AppVersion are records with script-writable fields.
TEST_F(DownloadsLuaTest, EnumerationsAndRecords) {
  EXPECT_EQ(Eval("return Zel_Framework.DownloadStatus.Done").AsInteger(), 0);
  EXPECT_EQ(Eval("return Zel_Framework.DownloadStatus.Failed").AsInteger(), 1);
  EXPECT_EQ(Eval("local T = Zel_Framework.VersionResType; return table.concat({T.DownloadFail, T.DownloadSuccess, "
                 "T.Different, T.Unusual}, ',')")
                .AsString(),
            "0,1,2,3");
  EXPECT_EQ(Eval("local d = Zel_Framework.MD5Data(); d.name = 'ui/a.assetbundle'; d.md5 = 'x'; d.size = 12; "
                 "return d.name .. '|' .. d.md5 .. '|' .. d.size")
                .AsString(),
            "ui/a.assetbundle|x|12");
}

// Background and foreground downloads from a script: status numbers, the stored file, the request
// (still readable after the callback), nil for a failure, and callbacks and delays left out.
TEST_F(DownloadsLuaTest, ManagerFromScripts) {
  env->DoString(R"(
    local m = Zel_Framework.WWWManager.Instance
    sameInstance = m == Zel_Framework.WWWManager.Instance
    m:BackgroupDownload(BASE .. "/text", "AssetBundles/ui/hello.txt", function(s) stored = s end, 0)
    m:BackgroupDownload(BASE .. "/gone", "AssetBundles/gone.txt", function(s) missing = s end)
    m:BackgroupDownload(BASE .. "/text", "AssetBundles/quiet.txt")
    m:Download(BASE .. "/text", function(r) request = r; text = r.Text end, 0)
    m:Download(BASE .. "/gone", function(r) failed = (r == nil) end)
    m:Download(BASE .. "/text")
    progress = m:GetProcess()
  )");
  EXPECT_TRUE(Eval("return sameInstance").AsBoolean());
  EXPECT_EQ(Eval("return type(progress)").AsString(), "number");
  ASSERT_TRUE(RunFramesUntil([&] {
    return Eval("return stored ~= nil and missing ~= nil and text ~= nil and failed ~= nil").AsBoolean() &&
           server.RequestCount() == 6;
  }));
  RunFrames(3);
  EXPECT_EQ(Eval("return stored").AsInteger(), 0);
  EXPECT_EQ(Eval("return missing").AsInteger(), 1);
  EXPECT_EQ(Eval("return text").AsString(), "hello");
  EXPECT_TRUE(Eval("return failed").AsBoolean());
  EXPECT_EQ(Eval("return request.Text .. request.StatusCode").AsString(), "hello200");
  EXPECT_EQ(ReadFileText(Bundles() / "ui" / "hello.txt"), "hello");
  EXPECT_EQ(ReadFileText(Bundles() / "quiet.txt"), "hello");
  env->DoString("request = nil");
}

// A bundle download hands the script a bundle handle (or nil); leaving out the callback is a script error.
TEST_F(DownloadsLuaTest, GetAssetBundleFromScripts) {
  nuvo::AssetBundleWriter writer("ui/login.assetbundle");
  ASSERT_TRUE(writer.AddTextAsset("Assets/Resources/UI/hello.txt", std::string_view("hello")));
  const auto bytes = writer.Build();
  ASSERT_TRUE(bytes);
  bundleBytes.assign(bytes->begin(), bytes->end());
  env->DoString(R"(
    local m = Zel_Framework.WWWManager.Instance
    m:GetAssetBundle(BASE .. "/bundle", function(b) bundle = b end)
    m:GetAssetBundle(BASE .. "/gone", function(b) none = (b == nil) end)
  )");
  ASSERT_TRUE(RunFramesUntil([&] { return Eval("return bundle ~= nil and none ~= nil").AsBoolean(); }));
  EXPECT_TRUE(Eval("return bundle:Contains('Assets/Resources/UI/hello.txt')").AsBoolean());
  EXPECT_TRUE(Eval("return none").AsBoolean());
  EXPECT_FALSE(ErrorOf("Zel_Framework.WWWManager.Instance:GetAssetBundle(BASE .. '/bundle')").empty());
  env->DoString("bundle = nil");
}

// A script's transfers fetch http and https only: file locations, bare paths and other schemes fail
// as the documented failure of each call, naming the scheme, with nothing read; a background
// download's file stays inside the writable data folder; at most 5 redirects are followed.
TEST_F(DownloadsLuaTest, ScriptTransfersFetchHttpOnly) {
  const std::string secret = data.WriteFile("secret.txt", "secret").string();
  env->Global().Set("SECRET", secret);
  env->DoString(R"(
    local m = Zel_Framework.WWWManager.Instance
    m:Download("file://" .. SECRET, function(r) local1 = (r == nil) end)
    m:Download(SECRET, function(r) local2 = (r == nil) end)
    m:Download("ftp://127.0.0.1/x", function(r) local3 = (r == nil) end)
    m:BackgroupDownload("file://" .. SECRET, "AssetBundles/copy.txt", function(s) localFile = s end)
    m:BackgroupDownload(BASE .. "/text", "../escaped.txt", function(s) escaped = s end)
    m:GetAssetBundle("file://" .. SECRET, function(b) localBundle = (b == nil) end)
    m:Download(BASE .. "/hop/5", function(r) five = r and r.Text end)
    m:Download(BASE .. "/hop/6", function(r) six = (r == nil) end)
    direct = HttpRequest.Get("file://" .. SECRET)
  )");
  ASSERT_TRUE(RunFramesUntil([&] {
    return Eval("return not not (local1 and local2 and local3 and localFile and escaped and localBundle and five and six "
                "and direct.isDone)")
        .AsBoolean();
  }));
  EXPECT_EQ(Eval("return localFile .. ',' .. escaped").AsString(), "1,1");
  EXPECT_EQ(Eval("return five").AsString(), "arrived");
  EXPECT_TRUE(Eval("return direct.isNetworkError and direct.text == ''").AsBoolean());
  EXPECT_NE(Eval("return direct.error").AsString().find("scheme \"file\""), std::string::npos);
  for (const char* scheme : {"\"file\"", "without a scheme", "\"ftp\""}) {
    bool named = false;
    for (const std::string& line : Infos()) named |= line.find(scheme) != std::string::npos;
    EXPECT_TRUE(named) << scheme;
  }
  EXPECT_TRUE(Logged("BackgroupDownload refused: " + data.Path().string() + "/../escaped.txt is outside the game's folders"));
  EXPECT_FALSE(std::filesystem::exists(data.Path().parent_path() / "escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(Bundles() / "copy.txt"));
  env->DoString("direct = nil");
}

// The version record's statics from a script, and nothing beyond the listed members.
TEST_F(DownloadsLuaTest, VersionStaticsAndMemberList) {
  EXPECT_TRUE(Eval("return Zel_Framework.DownloadVersionFile.GetLocalVersionMD5() == nil").AsBoolean());
  EXPECT_TRUE(Eval("return Zel_Framework.DownloadVersionFile.GetLocalVersionForApp() == nil").AsBoolean());
  env->DoString(R"(
    local v = Zel_Framework.AppVersion()
    v.version = "1.2.3"
    v.md5file = "x!MD5File.bytes"
    Zel_Framework.DownloadVersionFile.WriteLocalVersionFile(v)
  )");
  AppVersion expected;
  expected.version = "1.2.3";
  expected.md5file = "x!MD5File.bytes";
  EXPECT_EQ(ReadFileText(Bundles() / "version.txt"), expected.ToJson());
  EXPECT_EQ(Eval("return Zel_Framework.DownloadVersionFile.GetLocalVersionMD5()").AsString(),
            GameUtility::MD5FileByContent(expected.ToJson()));
  EXPECT_EQ(Eval("return Zel_Framework.DownloadVersionFile.GetLocalVersionForApp().version").AsString(), "1.2.3");

  for (const std::string chunk : {"return Zel_Framework.DownloadVersionFile.Start",
                                  "return Zel_Framework.WWWManager.Instance.CallNextFrame",
                                  "return Zel_Framework.WWWManager.Instance.wwwDownload"}) {
    EXPECT_FALSE(ErrorOf(chunk).empty()) << chunk;
  }
}

}  // namespace
}  // namespace Zel_Framework
