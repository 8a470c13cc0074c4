// The version record's bytes (version.txt).
#include "framework/content_format/version_record.h"

#include <gtest/gtest.h>

#include "framework/content_format/md5_digest.h"

using AppVersion = holdfasts::content_format::VersionRecord;
using holdfasts::content_format::Md5Digest;

// version.txt is compact JSON with the five keys in order, non-ASCII kept raw, no trailing line break.
TEST(AppVersion, WritesVersionTextByteForByte) {
  AppVersion v{"1.0.2", "7", "https://example.org/webpomragame/share/", "http://cdn.example.org",
               "0123456789abcdef0123456789abcdef!MD5File.bytes"};
  EXPECT_EQ(v.ToJson(),
            "{\"version\":\"1.0.2\",\"base_code\":\"7\",\"app_url\":\"https://example.org/webpomragame/share/\","
            "\"ab_url\":\"http://cdn.example.org\",\"md5file\":\"0123456789abcdef0123456789abcdef!MD5File.bytes\"}");
  AppVersion empty;
  EXPECT_EQ(empty.ToJson(), "{\"version\":\"\",\"base_code\":\"\",\"app_url\":\"\",\"ab_url\":\"\",\"md5file\":\"\"}");
  AppVersion special{"版本 \"2\"", "a\\b", "", "", ""};
  EXPECT_EQ(special.ToJson(),
            "{\"version\":\"版本 \\\"2\\\"\",\"base_code\":\"a\\\\b\",\"app_url\":\"\",\"ab_url\":\"\",\"md5file\":\"\"}");
}

// Reading gives the record back; absent or non-scalar keys stay empty, extra keys are ignored.
TEST(AppVersion, ReadsRecords) {
  AppVersion v{"1.0.10", "3", "u", "http://cdn", "x!MD5File.bytes"};
  EXPECT_EQ(AppVersion::FromJson(v.ToJson()), v);
  auto partial = AppVersion::FromJson(R"({"extra":1,"ab_url":[5],"base_code":7,"version":"9"})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->version, "9");
  EXPECT_EQ(partial->ab_url, "");
  EXPECT_EQ(partial->base_code, "7");  // a number keeps its JSON text
  // No record: nothing held (no reason), or a broken text (the reason); never an exception.
  struct NoRecord {
    const char* text;
    const char* reason;
  };
  for (const NoRecord& c : {NoRecord{"", ""}, NoRecord{"null", ""},
                            NoRecord{"{\"version\":", "version record is not valid JSON: "},
                            NoRecord{"[1,2]", "version record is not a JSON object"}}) {
    std::string error = "stale";
    EXPECT_EQ(AppVersion::FromJson(c.text, error), std::nullopt) << c.text;
    EXPECT_TRUE(error.starts_with(c.reason) && (error.empty() == (*c.reason == 0))) << c.text << ": " << error;
    EXPECT_EQ(AppVersion::FromJson(c.text), std::nullopt) << c.text;
  }
}

// The content-addressed name of a version file is the digest of exactly the text written.
TEST(AppVersion, ContentAddressedName) {
  AppVersion v{"1", "", "", "", ""};
  const std::string name =
      Md5Digest::OfText(v.ToJson()) + "!" + "version.txt";
  EXPECT_EQ(name.size(), 32u + 1 + 11);
  EXPECT_EQ(name, Md5Digest::OfText(R"({"version":"1","base_code":"","app_url":"","ab_url":"","md5file":""})") +
                      "!version.txt");
}

// A publish's keys go after the five, only when set, and read back; a record without them keeps its
// bytes (and so its name); values that are not texts are ignored like other unknown keys.
TEST(AppVersion, CompressionAndDeltasKeys) {
  AppVersion v{"1", "", "", "http://cdn", "x!MD5File.bytes"};
  const std::string plain = v.ToJson();
  v.compression = "zstd";
  EXPECT_EQ(v.ToJson(), plain.substr(0, plain.size() - 1) + ",\"compression\":\"zstd\"}");
  v.deltas = "0123456789abcdef0123456789abcdef!deltas.txt";
  EXPECT_EQ(v.ToJson(), plain.substr(0, plain.size() - 1) +
                            ",\"compression\":\"zstd\",\"deltas\":\"0123456789abcdef0123456789abcdef!deltas.txt\"}");
  EXPECT_EQ(AppVersion::FromJson(v.ToJson()), v);
  const auto odd = AppVersion::FromJson(R"({"version":"1","compression":7,"deltas":["x"]})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->compression, "");
  EXPECT_EQ(odd->deltas, "");
  EXPECT_EQ(odd->ToJson(), (AppVersion{"1", "", "", "", ""}.ToJson()));
}
