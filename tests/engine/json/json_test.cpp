#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/json.h"

namespace nuvo {
namespace {

struct AppVersion {
  std::string version;
  std::string base_code;
  std::string app_url;
  std::string ab_url;
  std::string md5file;
  NUVO_JSON_FIELDS(AppVersion, version, base_code, app_url, ab_url, md5file)
};

struct Args {
  std::string platform;
  NUVO_JSON_FIELDS(Args, platform)
};

struct Command {
  std::string cmd;
  Args args;
  NUVO_JSON_FIELDS(Command, cmd, args)
};

struct Answer {
  bool ok = false;
  std::string version;
  std::int32_t minimumVer = 0;
  std::optional<std::string> errmsg;
  std::optional<std::string> errcode;
  NUVO_JSON_FIELDS(Answer, ok, version, minimumVer, errmsg, errcode)
};

enum class Kind : std::int32_t { A = 0, B = 2 };

struct Mixed {
  float ratio = 0;
  double precise = 0;
  std::uint8_t small = 0;
  std::int64_t big = 0;
  Kind kind = Kind::A;
  std::vector<std::string> names;
  std::vector<Args> list;
  std::optional<std::int32_t> maybe;
  NUVO_JSON_FIELDS(Mixed, ratio, precise, small, big, kind, names, list, maybe)
};

// A record is written compactly with keys in field order and non-ASCII text kept as raw UTF-8.
TEST(Json, WritesRecordByteExact) {
  const AppVersion record{"1.0.2", "基础", "https://x/y?a=1&b=\"2\"", "http://cdn", "abc!MD5File.bytes"};
  EXPECT_EQ(Json::Write(record),
            "{\"version\":\"1.0.2\",\"base_code\":\"基础\",\"app_url\":\"https://x/y?a=1&b=\\\"2\\\"\","
            "\"ab_url\":\"http://cdn\",\"md5file\":\"abc!MD5File.bytes\"}");
  EXPECT_EQ(Json::Write(Command{"version", {"android"}}), R"({"cmd":"version","args":{"platform":"android"}})");
}

// Written text reads back to the same record, field for field.
TEST(Json, RoundTripsEveryFieldKind) {
  Mixed m;
  m.ratio = 0.1f;
  m.precise = 1e-300;
  m.small = 255;
  m.big = -9007199254740993;
  m.kind = Kind::B;
  m.names = {"a", "Ü"};
  m.list = {{"x"}, {"y"}};
  const std::string text = Json::Write(m);
  EXPECT_EQ(text,
            R"({"ratio":0.1,"precise":1e-300,"small":255,"big":-9007199254740993,"kind":2,)"
            R"("names":["a","Ü"],"list":[{"platform":"x"},{"platform":"y"}],"maybe":null})");
  const auto back = Json::Read<Mixed>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ratio, 0.1f);
  EXPECT_EQ(back->precise, 1e-300);
  EXPECT_EQ(back->small, 255);
  EXPECT_EQ(back->big, -9007199254740993);
  EXPECT_EQ(back->kind, Kind::B);
  EXPECT_EQ(back->names, m.names);
  ASSERT_EQ(back->list.size(), 2u);
  EXPECT_EQ(back->list[1].platform, "y");
  EXPECT_FALSE(back->maybe.has_value());
}

// Missing keys keep defaults, unknown keys are ignored, absent optionals stay absent (not empty).
TEST(Json, ReadsPartialRecords) {
  const auto a = Json::Read<Answer>(R"({"version":"v!version.txt","extra":{"deep":[1,2]},"errmsg":""})");
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(a->version, "v!version.txt");
  EXPECT_EQ(a->minimumVer, 0);
  ASSERT_TRUE(a->errmsg.has_value());
  EXPECT_EQ(*a->errmsg, "");
  EXPECT_FALSE(a->errcode.has_value());

  const auto b = Json::Read<Answer>(R"({"errmsg":null})");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->errmsg.has_value());

  // A byte-order mark and blanks around the object are accepted.
  EXPECT_TRUE(Json::Read<AppVersion>("\xEF\xBB\xBF {\"version\":\"1\"}\n"));
}

// Wrong-typed values leave the field at its default; scalars read into text keep their JSON text.
TEST(Json, WrongTypesFallBackToDefaults) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t minimumVer;
    std::optional<std::string> errcode;
  };
  const Case cases[] = {
      {R"({"ok":1,"minimumVer":"5"})", false, 0, std::nullopt},
      {R"({"ok":true,"minimumVer":7.0})", true, 7, std::nullopt},
      {R"({"minimumVer":7.5})", false, 0, std::nullopt},
      {R"({"minimumVer":2147483648})", false, 0, std::nullopt},
      {R"({"minimumVer":-2147483648})", false, -2147483648, std::nullopt},
      {R"({"errcode":40029})", false, 0, "40029"},
      {R"({"errcode":{"a":1}})", false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = Json::Read<Answer>(c.text);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ok, c.ok);
    EXPECT_EQ(a->minimumVer, c.minimumVer);
    EXPECT_EQ(a->errcode, c.errcode);
  }
  // A nested record of the wrong type keeps its default.
  const auto cmd = Json::Read<Command>(R"({"cmd":"version","args":"android"})");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->args.platform, "");
}

// Text that is not a JSON object gives no record; malformed text also gives the reason.
TEST(Json, NonObjectsGiveNoRecord) {
  struct Case {
    const char* text;
    bool hasError;
  };
  const Case cases[] = {{"", false},        {"  \n", false},   {"null", false},    {"[]", true},
                        {"\"text\"", true}, {"42", true},      {"{", true},        {"{\"a\":1} x", true},
                        {"{'a':1}", true},  {"\xEF\xBB\xBF", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(Json::Read<AppVersion>(c.text, &error));
    EXPECT_EQ(!error.empty(), c.hasError) << error;
  }
}

// Invalid UTF-8 in a text field is written as U+FFFD instead of failing the record.
TEST(Json, InvalidUtf8IsReplacedOnWrite) {
  EXPECT_EQ(Json::Write(Args{"a\xFF" "b"}), "{\"platform\":\"a\xEF\xBF\xBD" "b\"}");
}

// A type that cannot name its own fields gets them from a JsonRecord specialisation, keys chosen freely.
struct Foreign {
  std::string kind;
  int count = 0;
};

}  // namespace

template <>
struct JsonRecord<Foreign> {
  static constexpr auto Fields() {
    return std::make_tuple(JsonField{"type", &Foreign::kind}, JsonField{"n", &Foreign::count});
  }
};

namespace {

// A specialised field list chooses its own keys.
TEST(Json, SpecialisedFieldList) {
  EXPECT_EQ(Json::Write(Foreign{"a", 3}), R"({"type":"a","n":3})");
  const auto back = Json::Read<Foreign>(R"({"n":4,"type":"b"})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, "b");
  EXPECT_EQ(back->count, 4);
}

}  // namespace
}  // namespace nuvo
