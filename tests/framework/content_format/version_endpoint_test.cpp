// The version endpoint's request, answer and state file.
#include "framework/content_format/version_endpoint.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(VersionRequest::Parse(c.body, error)) << c.body;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(VersionEndpoint::Url("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/service/newGameVersion/getNewVersion");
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
