#include "tools/server/endpoint_answers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace holdfasts::server {
namespace {

using holdfasts::test::TempDir;

// Replaces the state file the way the content tool does (a new file renamed into place), with a
// distinct modification time.
void Publish(const TempDir& dir, const std::string& text) {
  static int generation = 0;
  const auto file = dir / EndpointAnswers::kFileName;
  const auto temp = dir.WriteFile("endpoint.json.tmp", text);
  std::filesystem::last_write_time(temp, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(++generation));
  std::filesystem::rename(temp, file);
}

// Before anything is published the answer is "not published"; after a publish the platform is found
// whatever its letter case, and unknown platforms are told apart.
TEST(EndpointAnswersTest, FindsPublishedPlatforms) {
  TempDir dir;
  EndpointAnswers answers(dir / EndpointAnswers::kFileName);
  EXPECT_EQ(answers.Find("android").status, EndpointAnswers::Status::NotPublished);
  Publish(dir, R"({"Android":{"ok":true,"version":"d!version.txt","url":"http://cdn/","minimumVer":3,
                  "permissionsVer":-1},"note":"kept by the publisher"})");
  const auto found = answers.Find("android");
  ASSERT_EQ(found.status, EndpointAnswers::Status::Found);
  EXPECT_EQ(found.answer->version, "d!version.txt");
  EXPECT_EQ(found.answer->url, "http://cdn");
  EXPECT_EQ(found.answer->minimumVer, 3);
  EXPECT_EQ(found.answer->permissionsVer, -1);
  EXPECT_EQ(*found.json, R"({"ok":true,"version":"d!version.txt","url":"http://cdn","minimumVer":3,"permissionsVer":-1})");
  EXPECT_EQ(answers.Find("ANDROID").status, EndpointAnswers::Status::Found);
  EXPECT_EQ(answers.Find("ios").status, EndpointAnswers::Status::UnknownPlatform);
}

// A changed file is read again; a broken one keeps the last good state; a broken first state is
// reported as unreadable.
TEST(EndpointAnswersTest, RereadsChangesAndSurvivesBrokenFiles) {
  TempDir dir;
  EndpointAnswers answers(dir / EndpointAnswers::kFileName);
  Publish(dir, R"({"Android":{"version":"broken"})");
  const auto broken = answers.Find("android");
  EXPECT_EQ(broken.status, EndpointAnswers::Status::Unreadable);
  EXPECT_NE(broken.error.find("not valid JSON"), std::string::npos) << broken.error;

  Publish(dir, R"({"Android":{"version":"1!version.txt"}})");
  EXPECT_EQ(answers.Find("android").answer->version, "1!version.txt");
  Publish(dir, R"({"Android":{"version":"2!version.txt"},"iOS":{"version":"3!version.txt"}})");
  EXPECT_EQ(answers.Find("android").answer->version, "2!version.txt");
  EXPECT_EQ(answers.Find("ios").answer->version, "3!version.txt");
  Publish(dir, R"({"Android":{"version":"4!version.txt","minimumVer":"high"}})");
  EXPECT_EQ(answers.Find("android").answer->version, "2!version.txt");
  // Edited in place, removed (the last good state stays), published again: each seen by the next
  // request, also on another thread.
  std::ofstream(dir / EndpointAnswers::kFileName, std::ios::trunc) << R"({"Android":{"version":"5!version.txt"}})";
  EXPECT_EQ(answers.Find("android").answer->version, "5!version.txt");
  std::filesystem::remove(dir / EndpointAnswers::kFileName);
  EXPECT_EQ(answers.Find("android").answer->version, "5!version.txt");
  Publish(dir, R"({"Android":{"version":"6!version.txt"}})");
  std::thread([&] { EXPECT_EQ(answers.Find("android").answer->version, "6!version.txt"); }).join();
  EXPECT_EQ(answers.Find("android").answer->version, "6!version.txt");
}

// Wrong value types and out-of-range numbers name the offending field.
TEST(EndpointAnswersTest, ParseNamesTheBadField) {
  const struct {
    const char* text;
    const char* errorPart;
  } cases[] = {
      {R"([1,2])", "not a JSON object"},
      {R"({"Android":{"version":5}})", "Android.version is not a string"},
      {R"({"Android":{"minimumVer":1.5}})", "Android.minimumVer is not an integer"},
      {R"({"Android":{"permissionsVer":4294967296}})", "Android.permissionsVer does not fit"},
  };
  for (const auto& c : cases) {
    try {
      EndpointAnswers::Parse(c.text);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(EndpointAnswers::Parse(R"({"iOS":{}})").at("ios").version, "");
}

}  // namespace
}  // namespace holdfasts::server
