// The rules for addresses and names that come from the network.
#include "framework/content_format/remote_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace holdfasts::content_format {
namespace {

// Checks the text each rule returns: empty for accepted input, otherwise the exact reason.
// Addresses and file names are tested on their own first, then as fields of a version answer and a
// version record, where the field's name and quoted value precede the same reason. The address
// rule takes its https demand as a flag, while the answer and record rules derive it from the
// address the data came from.
TEST(RemoteChecks, Addresses) {
  struct Case {
    std::string url;
    bool httpsOnly;
    std::string why;  // empty: accepted
  };
  const Case cases[] = {
      {"http://cdn.example", false, ""},
      {"https://cdn.example:8443/base", false, ""},
      {"HTTPS://CDN.EXAMPLE", true, ""},
      {"http://127.0.0.1:8080", false, ""},
      {"http://cdn.example", true, "not an https address, though the answer naming it came over https"},
      {"file:///some/local/folder", false, "not an http or https address"},
      {"/some/local/folder", false, "not an http or https address"},
      {"cdn.example/base", false, "not an http or https address"},
      {"", false, "not an http or https address"},
      {"ftp://cdn.example", false, "not an http or https address"},
      {"javascript:alert(1)", false, "not an http or https address"},
      {"http:/cdn.example", false, "not an http or https address"},
      {"http://", false, "no host in the address"},
      {"https:///etc/passwd", false, "no host in the address"},
      {"http://cdn.example/a b", false, "blank in the address"},
      {"http://cdn.example/\r\nHost: x", false, "control character in the address"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteChecks::AddressProblem(c.url, c.httpsOnly), c.why) << c.url;
}

TEST(RemoteChecks, FileNames) {
  for (const std::string good : {"9e107d9d372bb6826bd81d3542a419d6!version.txt", "MD5File.bytes", "a.b"})
    EXPECT_EQ(RemoteChecks::FileNameProblem(good), "") << good;
  // The path with "../" breaks two rules and is reported for its slash, so the order of the checks
  // shows in the result. The 256-byte name is one past the limit.
  const std::pair<std::string, std::string> bad[] = {
      {"", "empty name"},
      {"../../../../etc/passwd", "\"/\" in a file name"},
      {"..", "\"..\" in a file name"},
      {"a\\b", "backslash in a file name"},
      {"x\nversion.txt", "control character in a file name"},
      {std::string(256, 'n'), "file name longer than 255 bytes"},
  };
  for (const auto& [name, why] : bad) EXPECT_EQ(RemoteChecks::FileNameProblem(name), why) << name;
}

// An answer and a record name the field at fault; https is demanded of what an https answer names.
TEST(RemoteChecks, AnswersAndRecords) {
  VersionAnswer answer{true, "d!version.txt", "https://cdn.example", 0, 0};
  EXPECT_EQ(RemoteChecks::AnswerProblem(answer, "https://update.example/x"), "");
  // The same http address is accepted from an http source and refused from an https one; only the
  // second argument differs.
  answer.url = "http://cdn.example";
  EXPECT_EQ(RemoteChecks::AnswerProblem(answer, "http://update.example/x"), "");
  EXPECT_EQ(RemoteChecks::AnswerProblem(answer, "https://update.example/x"),
            "url \"http://cdn.example\": not an https address, though the answer naming it came over https");
  // The url is still plain http, so the source must be http too for the version to be the only
  // field at fault.
  answer.version = "../../../../etc/passwd";
  EXPECT_EQ(RemoteChecks::AnswerProblem(answer, "http://update.example/x"),
            "version \"../../../../etc/passwd\": \"/\" in a file name");

  // The empty app_url is accepted here, unlike the empty ab_url further down. The steps below
  // share this record, so each repairs the previous field before breaking another.
  VersionRecord record{"1.0.1", "4", "", "https://cdn.example", "d!MD5File.bytes"};
  EXPECT_EQ(RemoteChecks::RecordProblem(record, "https://cdn.example/AssetBundles/Android/d!version.txt"), "");
  record.app_url = "file:///etc";
  EXPECT_EQ(RemoteChecks::RecordProblem(record, "http://cdn.example/v"), "app_url \"file:///etc\": not an http or https address");
  record.app_url = "https://www.example/share/";
  record.ab_url = "http://cdn.example";
  // Only the start of the message is searched for, enough to show that ab_url is blamed and not
  // the repaired app_url.
  EXPECT_NE(RemoteChecks::RecordProblem(record, "https://cdn.example/v").find("ab_url \"http://cdn.example\": not an https"),
            std::string::npos);
  record.ab_url = "";
  EXPECT_EQ(RemoteChecks::RecordProblem(record, "http://cdn.example/v"), "ab_url \"\": not an http or https address");
  record.ab_url = "http://cdn.example";
  record.md5file = "sub/d!MD5File.bytes";
  EXPECT_EQ(RemoteChecks::RecordProblem(record, "http://cdn.example/v"), "md5file \"sub/d!MD5File.bytes\": \"/\" in a file name");
}

}  // namespace
}  // namespace holdfasts::content_format
