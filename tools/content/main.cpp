// holdfasts-content: builds asset bundles with their MD5 list and version record, publishes them to a
// CDN tree, and inspects or verifies what it made.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
// Header-only values: the shipped host's defaults for the version record (the tool links no framework).
#include "framework/build_config.h"
#include "framework/content_format/content_names.h"
#include "framework/game_config.h"
#include "tools/content/bundle_inspector.h"
#include "tools/content/cdn_publisher.h"
#include "tools/content/content_builder.h"
#include "tools/content/content_error.h"
#include "tools/content/content_verifier.h"

namespace {

using namespace holdfasts::content;

constexpr const char* kHelp = R"(usage: holdfasts-content <command> [arguments]

Commands:
  build SRC OUT [--version LABEL] [--ab-url URL] [--app-url URL] [--base-code TEXT]
      Bundle the resources folder SRC into OUT/AssetBundles: one bundle per top-level folder or
      file (finer where SRC/bundle-rules.txt says so), the assets map bundle, the manifest bundle
      "AssetBundles", MD5File.bytes and version.txt. OUT/AssetBundles is replaced as a whole, and
      only once the build has succeeded. The same SRC always gives the same bytes.
        --version LABEL   content version label (default: the MD5 list's digest)
        --ab-url URL      CDN base for the MD5 list and bundles (default: )" "%AB%" R"()
        --app-url URL     download page opened when the host is too old (default: )" "%APP%" R"()
        --base-code TEXT  carried in version.txt (default: )" "%BASE%" R"()

  publish OUT CDN --platform Android|iOS [--url BASE] [--minimum-ver N] [--permissions-ver N]
      Copy the build in OUT/AssetBundles to CDN/AssetBundles/<platform>/ under content-addressed
      names ("<md5>!<file>"), and record the version endpoint's answer for the platform in
      CDN/endpoint.json. Files already in place are kept; nothing is deleted. Running it again
      changes nothing.
        --url BASE            CDN base the endpoint hands out (default: the build's ab_url)
        --minimum-ver N       lowest host build code allowed to run (default 0: no limit)
        --permissions-ver N   permission version (default 0: none)

  inspect FILE
      Print a bundle's name and assets (and, for the manifest bundle, every recorded bundle).

  verify DIR
      Check a bundle folder against its MD5File.bytes: every listed file present with its digest
      and size, every bundle opening under its listed name, version.txt naming the list.

Exit status: 0 success, 1 failure (the message says what failed), 2 bad usage.
)";

std::string HelpText() {
  std::string text = kHelp;
  auto replace = [&](const std::string& key, const std::string& value) {
    text.replace(text.find(key), key.size(), value);
  };
  replace("%AB%", Zel_Framework::BuildConfig::DefaultAbUrl);
  replace("%APP%", Zel_Framework::BuildConfig::DefaultAppUrl);
  replace("%BASE%", Zel_Framework::GameConfig::GetCsVersion());
  return text;
}

struct UsageError {
  std::string message;
};

// Positional arguments and "--flag VALUE" / "--flag=VALUE" options of one command.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> flags;
};

Args Parse(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
  Args args;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (!a.starts_with("--")) {
      args.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (std::find(known.begin(), known.end(), name) == known.end())
      throw UsageError{"unknown option --" + name};
    if (!value) {
      if (i + 1 >= argv.size()) throw UsageError{"option --" + name + " needs a value"};
      value = argv[++i];
    }
    if (args.flags.contains(name)) throw UsageError{"option --" + name + " given twice"};
    args.flags[name] = *value;
  }
  return args;
}

void ExpectPositional(const Args& args, std::size_t n, const std::string& command) {
  if (args.positional.size() != n)
    throw UsageError{command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", got " +
                     std::to_string(args.positional.size())};
}

int Integer(const std::string& text, const std::string& flag) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    throw UsageError{"--" + flag + " needs a whole number, got \"" + text + "\""};
  return value;
}

std::string Flag(const Args& args, const std::string& name, const std::string& fallback) {
  auto it = args.flags.find(name);
  return it == args.flags.end() ? fallback : it->second;
}

std::string TrimSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

int RunBuild(const std::vector<std::string>& argv) {
  const Args args = Parse(argv, {"version", "ab-url", "app-url", "base-code"});
  ExpectPositional(args, 2, "build");
  BuildOptions options;
  options.src = args.positional[0];
  options.out = args.positional[1];
  if (auto it = args.flags.find("version"); it != args.flags.end()) {
    if (it->second.empty()) throw UsageError{"--version needs a non-empty label"};
    options.version = it->second;
  }
  options.abUrl = TrimSlashes(Flag(args, "ab-url", Zel_Framework::BuildConfig::DefaultAbUrl));
  options.appUrl = Flag(args, "app-url", Zel_Framework::BuildConfig::DefaultAppUrl);
  options.baseCode = Flag(args, "base-code", Zel_Framework::GameConfig::GetCsVersion());
  const BuildResult result = ContentBuilder::Build(options);
  std::cout << "built " << result.bundles.size() << " bundles (" << result.assetCount << " assets) into "
            << result.bundleFolder.string() << "\n";
  for (const std::string& b : result.bundles) std::cout << "  " << b << "\n";
  std::cout << "version " << result.version.version << ", MD5 list " << result.version.md5file << "\n";
  return 0;
}

int RunPublish(const std::vector<std::string>& argv) {
  const Args args = Parse(argv, {"platform", "url", "minimum-ver", "permissions-ver"});
  ExpectPositional(args, 2, "publish");
  PublishOptions options;
  options.out = args.positional[0];
  options.cdn = args.positional[1];
  if (!args.flags.contains("platform")) throw UsageError{"publish needs --platform Android or --platform iOS"};
  options.platform = args.flags.at("platform");
  if (options.platform != "Android" && options.platform != "iOS")
    throw UsageError{"--platform must be Android or iOS, got \"" + options.platform + "\""};
  if (args.flags.contains("url")) options.url = args.flags.at("url");
  if (args.flags.contains("minimum-ver")) options.minimumVer = Integer(args.flags.at("minimum-ver"), "minimum-ver");
  if (args.flags.contains("permissions-ver"))
    options.permissionsVer = Integer(args.flags.at("permissions-ver"), "permissions-ver");
  const PublishResult result = CdnPublisher::Publish(options);
  std::cout << "published to " << result.platformFolder.string() << ": " << result.copied << " copied, "
            << result.kept << " already in place\n";
  std::cout << "version file " << result.versionName << ", endpoint answer in " << result.stateFile.string() << "\n";
  return 0;
}

int RunInspect(const std::vector<std::string>& argv) {
  const Args args = Parse(argv, {});
  ExpectPositional(args, 1, "inspect");
  std::string error;
  if (!BundleInspector::Describe(args.positional[0], std::cout, error))
    throw ContentError(args.positional[0] + ": " + error);
  return 0;
}

int RunVerify(const std::vector<std::string>& argv) {
  const Args args = Parse(argv, {});
  ExpectPositional(args, 1, "verify");
  const VerifyReport report = ContentVerifier::Verify(args.positional[0]);
  for (const std::string& n : report.notes) std::cout << "note: " << n << "\n";
  for (const std::string& p : report.problems) std::cerr << "problem: " << p << "\n";
  if (!report.Ok()) {
    std::cerr << "holdfasts-content: " << args.positional[0] << " does not match its MD5 list (" << report.problems.size()
              << " problem" << (report.problems.size() == 1 ? "" : "s") << ")\n";
    return 1;
  }
  std::cout << "OK: " << report.checked << " files match " << holdfasts::content_format::ContentNames::Md5ListFile << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The engine log would repeat on standard error what the tool reports itself.
  nuvo::Log::SetConsole(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << HelpText();
      return 0;
    }
  }
  if (args.empty()) {
    std::cerr << HelpText();
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  try {
    if (command == "build") return RunBuild(args);
    if (command == "publish") return RunPublish(args);
    if (command == "inspect") return RunInspect(args);
    if (command == "verify") return RunVerify(args);
    if (command == "help") {
      std::cout << HelpText();
      return 0;
    }
    throw UsageError{"unknown command \"" + command + "\""};
  } catch (const UsageError& e) {
    std::cerr << "holdfasts-content: " << e.message << "\nrun `holdfasts-content --help` for usage\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "holdfasts-content: error: " << e.what() << "\n";
    return 1;
  }
}
