/*
 * Checks how a page's address is turned into a message and which addresses a web view may load.
 * The first test runs a table of addresses through the parser and compares the raw text, scheme,
 * path and decoded arguments. The second first sorts addresses by scheme alone, then builds a
 * temporary folder tree with real files and a symbolic link, because the verdict on a file address
 * depends on what is on disk as well as on its text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/webview/web_address_rules.h"
#include "engine/webview/web_message.h"
#include "tests/support/temp_dir.h"

namespace nuvo {
namespace {

using Args = std::map<std::string, std::string>;

// What the page's address becomes: path and arguments, by the decoding rules.
TEST(WebMessage, DecodingRules) {
  struct Case {
    const char* url;
    const char* path;
    Args args;
  };
  // Splitting comes before decoding: in "k%20ey=v%3Dw&&" the escaped "=" stays part of the value,
  // giving "k ey" with "v=w", and the empty pieces around the last "&" add no argument.
  const Case cases[] = {
      {"holdfasts://close?x=1&y=%E4%BD%A0&x=2", "close", {{"x", "2"}, {"y", "你"}}},  // last repeat wins
      {"holdfasts://close", "close", {}},                                              // no query
      {"holdfasts://pay/done?", "pay/done", {}},                                       // an empty query
      {"holdfasts://a?name=a+b", "a", {{"name", "a+b"}}},                              // "+" is kept
      {"holdfasts://a?v=100%&w=%zz&t=%4", "a", {{"v", "100%"}, {"w", "%zz"}, {"t", "%4"}}},  // bad "%" kept
      {"holdfasts://a?empty=&flag", "a", {{"empty", ""}, {"flag", ""}}},
      {"holdfasts://a?k%20ey=v%3Dw&&", "a", {{"k ey", "v=w"}}},                          // names decode too
      {"holdfasts://a?bad=%FF", "a", {{"bad", "\xEF\xBF\xBD"}}},                         // not UTF-8: U+FFFD
      {"holdfasts://share?u=%F0%9F%98%80#top", "share", {{"u", "\xF0\x9F\x98\x80"}}},    // fragment dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<WebMessage> m = WebMessage::Parse(c.url);
    // Must be an ASSERT, since the lines below dereference the result; a failure here ends the
    // test and leaves the later rows unrun.
    ASSERT_TRUE(m.has_value());
    // The text stays as received, with escapes and fragment still in it.
    EXPECT_EQ(m->text, c.url);
    EXPECT_EQ(m->scheme, "holdfasts");
    EXPECT_EQ(m->path, c.path);
    // Comparing whole maps also catches arguments that should not be there.
    EXPECT_EQ(m->args, c.args);
  }
  EXPECT_FALSE(WebMessage::Parse("no scheme here").has_value());
}

// Which addresses a view lets through: the web's schemes, messages, file: inside the data folders only.
TEST(WebAddressRules, SchemesAndFiles) {
  using Kind = WebAddressRules::Kind;
  const std::vector<std::string> schemes{"holdfasts", "mygame"};
  EXPECT_EQ(WebAddressRules::Classify("https://example.test/", schemes), Kind::Web);
  EXPECT_EQ(WebAddressRules::Classify("HTTP://example.test/", schemes), Kind::Web);
  EXPECT_EQ(WebAddressRules::Classify("about:blank", schemes), Kind::Web);
  EXPECT_EQ(WebAddressRules::Classify("HoldFasts://close", schemes), Kind::Message);
  // The "//" is not needed: a listed scheme followed by a colon is enough.
  EXPECT_EQ(WebAddressRules::Classify("mygame:done", schemes), Kind::Message);
  // Classify is not given the folders, so File says nothing about permission; FileAllowed decides
  // that below.
  EXPECT_EQ(WebAddressRules::Classify("file:///x", schemes), Kind::File);
  EXPECT_EQ(WebAddressRules::Classify("tel:12345", schemes), Kind::Other);
  EXPECT_EQ(WebAddressRules::Classify("intent://scan/#Intent;end", schemes), Kind::Other);
  EXPECT_EQ(WebAddressRules::Classify("javascript:alert(1)", schemes), Kind::Other);
  EXPECT_EQ(WebAddressRules::Classify("no-scheme", schemes), Kind::Other);

  holdfasts::test::TempDir dir;
  const auto packaged = dir / "PackagedData";
  const auto writable = dir / "PersistentData";
  dir.WriteFile("PackagedData/notice/index.html", "<p>hi</p>");
  dir.WriteFile("PersistentData/page.html", "<p>hi</p>");
  dir.WriteFile("secret.txt", "no");
  // The link's own path lies inside an allowed folder, so only resolving it shows that the target
  // is outside.
  std::filesystem::create_symlink(dir / "secret.txt", packaged / "link.html");
  std::filesystem::create_directories(dir / "PackagedDataX");
  const std::vector<std::filesystem::path> folders{packaged, writable};
  const std::string root = "file://" + dir.Path().string();
  struct Case {
    std::string url;
    bool allowed;
  };
  // Escapes are decoded before ".." is resolved: "/PackagedData/%2E%2E/secret.txt" becomes
  // "/secret.txt" under the root, outside both folders.
  const Case cases[] = {
      {root + "/PackagedData/notice/index.html", true},
      {root + "/PersistentData/page.html?x=1#top", true},
      {"file://localhost" + dir.Path().string() + "/PersistentData/page.html", true},
      {root + "/PackagedData/not-there-yet.html", true},  // inside: the engine reports it missing
      {root + "/secret.txt", false},
      {root + "/PackagedData/../secret.txt", false},
      {root + "/PackagedData/%2E%2E/secret.txt", false},
      {root + "/PackagedData/link.html", false},  // a link out of the folder is followed first
      {root + "/PackagedDataX/a.html", false},    // a folder that only starts with the name
      {root + "/PackagedData", false},            // the folder itself
      {"file://otherhost" + dir.Path().string() + "/PackagedData/notice/index.html", false},
      {"file:relative/path.html", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Fresh for each row, so a reason left by an earlier refusal cannot satisfy the check below.
    std::string reason;
    EXPECT_EQ(WebAddressRules::FileAllowed(c.url, folders, &reason), c.allowed) << reason;
    if (!c.allowed) {
      EXPECT_FALSE(reason.empty());
    }
  }
}

}  // namespace
}  // namespace nuvo
