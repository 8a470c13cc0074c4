/*
 * Checks how a list of command-line arguments becomes either filled options or an error text. The
 * tests go through one small helper, and the arguments start at the first flag, without a program
 * name. On success `options` is set and its fields are compared; on refusal it is empty and
 * `error` is searched for a telling part. The help text is checked apart from the parser.
 */
#include "tools/server/server_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace holdfasts::server {
namespace {

// Takes a vector by value so that the tests can pass braced lists straight in.
ParsedOptions Parse(std::vector<std::string> args) { return ParseServerOptions(args); }

// Defaults: loopback port 8080, plain HTTP, no static files, no cap per client address, a 10 s header
// deadline.
TEST(ServerOptionsTest, Defaults) {
  const auto parsed = Parse({"--cdn", "cdn"});
  // An ASSERT, since the lines below dereference `options`, which is empty after a refusal.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->cdn, "cdn");
  EXPECT_EQ(parsed.options->host, "127.0.0.1");
  EXPECT_EQ(parsed.options->port, 8080);
  EXPECT_FALSE(parsed.options->serveStatic);
  EXPECT_TRUE(parsed.options->tlsCert.empty());
  EXPECT_EQ(parsed.options->maxPerClient, 0);
  EXPECT_EQ(parsed.options->headerTimeoutSeconds, 10);
}

// Every flag, in both "--flag value" and "--flag=value" forms, including IPv6 and port 0.
TEST(ServerOptionsTest, ReadsEveryFlag) {
  const auto parsed = Parse({"--cdn=c", "--static", "--listen", "[::1]:0", "--port-file", "p", "--tls-cert=cert.pem",
                             "--tls-key", "key.pem"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->serveStatic);
  // The brackets only keep the address's colons apart from the port's, so "[::1]:0" gives host
  // "::1" and port 0.
  EXPECT_EQ(parsed.options->host, "::1");
  EXPECT_EQ(parsed.options->port, 0);
  EXPECT_EQ(parsed.options->portFile, "p");
  EXPECT_EQ(parsed.options->tlsCert, "cert.pem");
  EXPECT_EQ(parsed.options->tlsKey, "key.pem");
  // --help and --version are accepted without --cdn, which is otherwise required.
  EXPECT_TRUE(Parse({"--help"}).options->help);
  EXPECT_TRUE(Parse({"--version"}).options->version);
  // Five different numbers, so a value stored in the wrong field fails the test.
  const auto tuned = Parse({"--cdn", "c", "--workers", "2", "--idle-timeout=30", "--max-per-client", "500",
                            "--header-timeout", "3", "--max-connections=20"});
  ASSERT_TRUE(tuned.options) << tuned.error;
  EXPECT_EQ(tuned.options->workerThreads, 2);
  EXPECT_EQ(tuned.options->idleTimeoutSeconds, 30);
  EXPECT_EQ(tuned.options->maxPerClient, 500);
  EXPECT_EQ(tuned.options->headerTimeoutSeconds, 3);
  EXPECT_EQ(tuned.options->maxConnections, 20);
}

// Wrong arguments are refused with a message naming the problem.
TEST(ServerOptionsTest, RefusesWrongArguments) {
  // Rows are built to reach one check each. "::1:80" lacks the brackets an IPv6 host needs, and
  // "80x" starts with a number but has a tail. The token 0123456789abcdef has exactly the 16
  // characters required, so it fails only for want of --dashboard; with a quote added it is long
  // enough and fails on its characters.
  const struct {
    std::vector<std::string> args;
    // Only a part of the message, so the wording around it can change freely.
    const char* errorPart;
  } cases[] = {
      {{}, "missing --cdn CDN (the CDN tree)"},
      {{"--cdn"}, "--cdn needs the CDN tree's folder"},
      {{"--cdn", "c", "--port", "80"}, "unknown argument \"--port\""},
      {{"--cdn", "c", "extra"}, "unknown argument \"extra\""},
      {{"--cdn", "c", "--listen", "8080"}, "expected HOST:PORT"},
      {{"--cdn", "c", "--listen", "127.0.0.1:99999"}, "0 to 65535"},
      {{"--cdn", "c", "--listen", "127.0.0.1:80x"}, "0 to 65535"},
      {{"--cdn", "c", "--listen", "::1:80"}, "expected HOST:PORT"},
      {{"--cdn", "c", "--tls-cert", "a.pem"}, "--tls-cert needs --tls-key as well"},
      {{"--cdn", "c", "--workers", "0"}, "--workers must be a whole number from 1 to 1024 (got 0)"},
      {{"--cdn", "c", "--idle-timeout", "soon"}, "--idle-timeout must be a whole number from 1 to 3600 (got soon)"},
      {{"--cdn="}, "--cdn"},
      {{"--cdn", "c", "--dashboard-token", "0123456789abcdef"}, "add --dashboard"},
      {{"--cdn", "c", "--dashboard", "--dashboard-token", "short"}, "at least 16 characters"},
      {{"--cdn", "c", "--dashboard", "--dashboard-token", "0123456789abcdef\""}, "only letters, digits"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.args);
    EXPECT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
  }
}

// The help text names every flag.
TEST(ServerOptionsTest, HelpListsEveryFlag) {
  const std::string usage = ServerUsage();
  // Written out by hand, not taken from the parser: a new flag is checked only once it is added
  // here.
  for (const char* flag : {"--cdn", "--static", "--listen", "--port-file", "--tls-cert", "--tls-key", "--workers",
                           "--idle-timeout", "--max-per-client", "--dashboard", "--dashboard-token", "--version", "--help"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace holdfasts::server
