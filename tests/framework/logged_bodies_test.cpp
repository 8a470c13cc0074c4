// What reaches the log of the bodies the framework handles: a long body is cut at 1 KiB with a
// note of its length, and a text read from a file is never logged at all.
#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "framework/download_version_file.h"
#include "framework/game_utility.h"
#include "tests/framework/download_fixture.h"

namespace Zel_Framework {
namespace {

class LoggedBodiesTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  std::size_t LongestLine() const {
    std::size_t longest = 0;
    for (const auto& [type, text] : lines) longest = std::max(longest, text.size());
    return longest;
  }
  bool AnyLineHolds(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second.find(part) != std::string::npos; });
  }
};

TEST(LogBody, CutAtOneKibibyteWithItsLength) {
  EXPECT_EQ(nuvo::Log::Body("short"), "short");
  const std::string exact(1024, 'x');
  EXPECT_EQ(nuvo::Log::Body(exact), exact);
  EXPECT_EQ(nuvo::Log::Body(std::string(102400, 'y')), std::string(1024, 'y') + "... (cut at 1 KiB of 102400 bytes)");
  // "ä" is two bytes: one straddling the limit is left out whole.
  const std::string straddling = std::string(1023, 'a') + "\xC3\xA4" + "tail";
  EXPECT_EQ(nuvo::Log::Body(straddling), std::string(1023, 'a') + "... (cut at 1 KiB of 1029 bytes)");
}

// A 100 KiB version file (downloaded, and later read back as the local record) and a token file
// read by SafeReadAllText: neither reaches the log past the cut.
TEST_F(LoggedBodiesTest, LargeAnswersAndReadTextsStayOutOfTheLog) {
  const std::string record = R"({"version":"1.0.1","base_code":"4","app_url":"","ab_url":"","md5file":"x!MD5File.bytes","pad":")";
  const std::string large = record + std::string(100 * 1024, ' ') + "PAST-THE-CUT\"}";
  holdfasts::test::TestHttpServer server;
  server.Routes().Get("/version.txt", [&](const httplib::Request&, httplib::Response& res) { res.set_content(large, "text/plain"); });
  CloseAfterEachAnswer(server);
  server.Start();
  bool done = false;
  DownloadVersionFile::Start(server.Url("/version.txt"), 0, 0, [&](VersionResType, std::optional<AppVersion>) { done = true; });
  ASSERT_TRUE(RunFramesUntil([&] { return done; }));
  data.WriteFile("AssetBundles/version.txt", large);
  EXPECT_TRUE(DownloadVersionFile::GetLocalVersionMD5());

  const std::string token = "token-7f3a9c1e5b";
  const std::string tokenFile = data.WriteFile("save/token.txt", token).string();
  EXPECT_EQ(GameUtility::SafeReadAllText(tokenFile), token);

  EXPECT_FALSE(AnyLineHolds("PAST-THE-CUT"));
  EXPECT_FALSE(AnyLineHolds(token));
  EXPECT_LE(LongestLine(), 1100u);
  EXPECT_TRUE(Logged("SafeReadAllText path = " + tokenFile + ", length = " + std::to_string(token.size())));
}

}  // namespace
}  // namespace Zel_Framework
