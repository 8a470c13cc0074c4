// The version endpoint's request, answer and state file.
#include "framework/content_format/version_endpoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "framework/content_format/install_id.h"

namespace holdfasts::content_format {
namespace {

// The request as the host writes it, and the server's reading of good and bad bodies.
TEST(VersionEndpoint, Request) {
  VersionRequest request;
  request.args.platform = "android";
  EXPECT_EQ(request.ToJson(), R"({"cmd":"version","args":{"platform":"android"}})");
  std::string error;
  EXPECT_EQ(VersionRequest::Parse(request.ToJson(), error)->args.platform, "android");
  const struct {
    const char* body;
    const char* error;
  } bad[] = {
      {"[1]", "the request body is not a JSON object"},
      {R"({"cmd":"other","args":{"platform":"android"}})", "\"cmd\" must be \"version\""},
      {R"({"cmd":"version","args":3})", "\"args\" must be an object"},
      {R"({"cmd":"version","args":{"platform":""}})", "\"args.platform\" must be a platform name such as \"android\""},
      // Only the keys at their own level count, and a key given twice counts with its last value.
      {R"("text")", "the request body is not a JSON object"},
      {R"({"cmd":"version","args":{"platform":"a"}} x)", "the request body is not a JSON object"},
      {R"({"cmd":"version","args":{"platform":"a"})", "the request body is not a JSON object"},
      {R"({"cmd":["version"],"args":{"platform":"a"}})", "\"cmd\" must be \"version\""},
      {R"({"x":{"cmd":"version"},"args":{"platform":"a"}})", "\"cmd\" must be \"version\""},
      {R"({"cmd":"version","cmd":"other","args":{"platform":"a"}})", "\"cmd\" must be \"version\""},
      {R"({"cmd":"version","args":{"platform":"a"},"args":[1]})", "\"args\" must be an object"},
      {R"({"cmd":"version","args":{"platform":{"a":1}}})", "\"args.platform\" must be a platform name such as \"android\""},
      {R"({"cmd":"version","args":{"inner":{"platform":"a"}}})", "\"args.platform\" must be a platform name such as \"android\""},
      {R"({"cmd":"version","args":{"platform":"a","platform":7}})", "\"args.platform\" must be a platform name such as \"android\""},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(VersionRequest::Parse(c.body, error)) << c.body;
    EXPECT_EQ(error, c.error);
  }
  const struct {
    const char* body;
    const char* platform;
  } good[] = {
      {R"({"args":{"platform":"ios"},"cmd":"version"})", "ios"},
      {R"( {"cmd":"version","x":{"cmd":"other","args":1},"args":{"x":{"platform":"no"},"platform":"ios"}} )", "ios"},
      {R"({"cmd":"version","args":{"platform":"a"},"args":{"platform":"b"}})", "b"},
      {R"({"cmd":"other","cmd":"version","args":{"platform":"\u0041ndroid","x":[{"platform":"no"}]}})", "Android"},
      // Near the hosts' own form, which is read without the parser, but not quite it.
      {R"({"cmd":"version","args":{"platform":"a","x":"b"}})", "a"},
      {R"({"cmd":"version","args":{"platform":"a b"}})", "a b"},
      {R"({"cmd":"version","args":{"platform":"a","install":"0123"}})", "a"},
  };
  for (const auto& c : good) {
    const auto parsed = VersionRequest::Parse(c.body, error);
    ASSERT_TRUE(parsed) << c.body << ": " << error;
    EXPECT_EQ(parsed->args.platform, c.platform) << c.body;
  }
  EXPECT_EQ(VersionEndpoint::Url("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/service/newGameVersion/getNewVersion");

  // The install id travels after the platform; one that is not an id is ignored, as if absent.
  request.args.install = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(request.ToJson(), R"({"cmd":"version","args":{"platform":"android","install":"0123456789abcdef0123456789abcdef"}})");
  EXPECT_EQ(VersionRequest::Parse(request.ToJson(), error)->args.install, request.args.install);
  for (const char* install : {R"("0123")", R"("0123456789ABCDEF0123456789ABCDEF")", "7", "null"})
    EXPECT_EQ(VersionRequest::Parse(std::string(R"({"cmd":"version","args":{"platform":"ios","install":)") + install + "}}", error)
                  ->args.install,
              "")
        << install;
}

// Install ids: 32 lower-case hex digits, made at random; buckets stay put and spread over 0..99.
TEST(VersionEndpoint, InstallIdsAndTheirBuckets) {
  std::string error;
  const auto a = InstallId::Generate(error), b = InstallId::Generate(error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_TRUE(InstallId::IsValid(*a));
  EXPECT_NE(*a, *b);
  EXPECT_EQ(InstallId::Bucket(*a), InstallId::Bucket(*a));
  // SHA-256("00000000000000000000000000000000") begins 0x84e0c0ea = 2229321962; modulo 100: 62 (sha256sum agrees).
  EXPECT_EQ(InstallId::Bucket("00000000000000000000000000000000"), 62);
  int below = 0;
  for (int i = 0; i < 1000; ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", i);
    below += InstallId::Reaches(id, 30) ? 1 : 0;
  }
  EXPECT_NEAR(below, 300, 60);
  EXPECT_TRUE(InstallId::Reaches("", 100));
  EXPECT_FALSE(InstallId::Reaches("", 99));
}

// A staged release in the state file: the percentage and the release before it, read back strictly;
// at 100 percent the platform's entry is a plain answer again.
TEST(VersionEndpoint, StagedReleaseInTheState) {
  const VersionAnswer before{true, "old!version.txt", "http://cdn", 0, 0};
  const VersionAnswer after{true, "new!version.txt", "http://cdn", 0, 0};
  const StagedRelease staged = StagedRelease::RollingOut(after, 40, &before);
  const std::string state = VersionEndpoint::RecordInState(std::nullopt, "Android", staged);
  const StagedRelease read = VersionEndpoint::ReadStaged(state).at("android");
  EXPECT_EQ(read.percent, 40);
  ASSERT_TRUE(read.previous);
  EXPECT_EQ(*read.previous, before);
  EXPECT_EQ(read.current, after);
  EXPECT_EQ(VersionEndpoint::ReadState(state).at("android"), after);
  EXPECT_EQ(&read.For(""), &*read.previous);  // no id: the release everyone has
  const std::string full = VersionEndpoint::RecordInState(std::nullopt, "Android", StagedRelease::RollingOut(after, 100, &before));
  EXPECT_EQ(full.find("percent"), std::string::npos);
  EXPECT_FALSE(StagedRelease::RollingOut(after, 40, nullptr).previous);  // nothing served before: everyone
  EXPECT_FALSE(StagedRelease::RollingOut(after, 40, &after).previous);
  for (const char* bad : {R"({"Android":{"percent":0}})", R"({"Android":{"percent":"50"}})", R"({"Android":{"previous":3}})"})
    EXPECT_THROW(VersionEndpoint::ReadStaged(bad), std::runtime_error) << bad;
}

// The answer round trip, and the state file: written per platform keeping other keys, read strictly.
TEST(VersionEndpoint, AnswerAndState) {
  const VersionAnswer answer{true, "d!version.txt", "http://cdn", 3, -1};
  EXPECT_EQ(answer.ToJson(), R"({"ok":true,"version":"d!version.txt","url":"http://cdn","minimumVer":3,"permissionsVer":-1})");
  EXPECT_EQ(VersionAnswer::FromJson(answer.ToJson()), answer);
  EXPECT_FALSE(VersionAnswer::FromJson("not json"));

  const std::string state = VersionEndpoint::RecordInState(R"({"note":"kept","iOS":{"version":"i"}})", "Android", answer);
  EXPECT_EQ(state.back(), '\n');
  const auto read = VersionEndpoint::ReadState(state);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("android"), answer);
  EXPECT_EQ(read.at("ios").version, "i");
  EXPECT_NE(state.find("\"note\": \"kept\""), std::string::npos);
  EXPECT_EQ(VersionEndpoint::ReadState(VersionEndpoint::RecordInState(std::nullopt, "iOS", answer)).at("ios"), answer);
  EXPECT_THROW(VersionEndpoint::RecordInState("[1]", "iOS", answer), std::runtime_error);
  EXPECT_THROW(VersionEndpoint::ReadState(R"({"Android":{"url":1}})"), std::runtime_error);
}

}  // namespace
}  // namespace holdfasts::content_format
