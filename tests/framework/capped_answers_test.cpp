// Version files that must not be read: one past its cap and one redirected into the disk both fail
// as network errors, the way a broken transfer does.
#include <string>

#include "framework/content_format/remote_checks.h"
#include "framework/download_version_file.h"
#include "framework/game_utility.h"
#include "tests/framework/download_fixture.h"

namespace Zel_Framework {
namespace {

using holdfasts::content_format::RemoteChecks;

// Serves version files from a local HTTP server and checks the result the downloader reports for
// each. Fetch starts one download and runs frames until the callback has stored its result, so
// each download ends before the next begins. The single test compares a file of exactly the
// permitted size with one a byte longer, then tries a redirect to a local file.
class CappedAnswersTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  // Downloads `path` without retries; the outcome.
  VersionResType Fetch(const std::string& path) {
    std::optional<VersionResType> outcome;
    DownloadVersionFile::Start(server.Url(path), 0, 0, [&](VersionResType t, std::optional<AppVersion>) { outcome = t; });
    EXPECT_TRUE(RunFramesUntil([&] { return outcome.has_value(); }));
    // Without a callback the result is Unusual, which matches neither outcome the test expects.
    return outcome.value_or(VersionResType::Unusual);
  }

  holdfasts::test::TestHttpServer server;
};

TEST_F(CappedAnswersTest, PastTheCapOrRedirectedToAFileIsANetworkError) {
  const std::string record = AppVersion{"1.0.1", "4", "", "http://127.0.0.1:1", "x!MD5File.bytes"}.ToJson();
  // Trailing spaces leave the JSON valid, so size alone separates the two bodies: 65536 bytes
  // here, 65537 in pastCap.
  const std::string atCap = record + std::string(RemoteChecks::MaxVersionFileBytes - record.size(), ' ');
  const std::string pastCap = atCap + " ";
  data.WriteFile("local/version.txt", record);
  server.Routes().Get("/at-cap", [&](const httplib::Request&, httplib::Response& res) { res.set_content(atCap, "text/plain"); });
  server.Routes().Get("/past-cap", [&](const httplib::Request&, httplib::Response& res) { res.set_content(pastCap, "text/plain"); });
  // The target exists and holds a valid record, so following the redirect would not fail for lack
  // of content.
  server.Routes().Get("/to-file", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file://" + (data.Path() / "local/version.txt").string());
  });
  CloseAfterEachAnswer(server);
  server.Start();

  EXPECT_EQ(Fetch("/at-cap"), VersionResType::DownloadSuccess);
  EXPECT_EQ(Fetch("/past-cap"), VersionResType::DownloadFail);
  // The literal is split because the "A" of "Answer" would otherwise be read as another digit of
  // the hex escape.
  EXPECT_TRUE(Logged(server.Url("/past-cap") + "\xEF\xBC\x9A" "Answer larger than 65536 bytes"));
  EXPECT_EQ(Fetch("/to-file"), VersionResType::DownloadFail);
}

}  // namespace
}  // namespace Zel_Framework
