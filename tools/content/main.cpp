// holdfasts-content: builds asset bundles with their MD5 list and version record, publishes them to a
// CDN tree, keeps the tree's release history (list, roll back, promote between channels), signs
// releases, and inspects or verifies what it made.

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/json/json.h"
// Header-only values: the shipped host's defaults for the version record (the tool links no framework).
#include "framework/build_config.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/release_signature.h"
#include "framework/game_config.h"
#include "cli/cli_conventions.h"
#include "tools/content/bundle_inspector.h"
#include "tools/content/cdn_publisher.h"
#include "tools/content/content_builder.h"
#include "tools/content/content_error.h"
#include "tools/content/content_verifier.h"
#include "tools/content/release_manager.h"
#include "tools/content/release_table.h"

namespace {

using namespace holdfasts::content;
using Json = nuvo::OrderedJson;
namespace content_format = holdfasts::content_format;

constexpr const char* kProgram = "holdfasts-content";
// The bundles' address a build records when none is given: holdfasts-server's own default address, so
// a build never points players at a host nobody chose.
constexpr const char* kDefaultAbUrl = "http://127.0.0.1:8080";

// What an option's value is, in words, for a usage error where the type name does not say it.
const holdfasts::cli::ValueWords kValueWords = {
    {"--platform", "Android or iOS"},
    {"--channel", "a channel name"},
    {"--from", "a channel name"},
    {"--to", "a channel name or, for rollback, a release"},
    {"--url", "an address"},
    {"--ab-url", "an address"},
    {"--app-url", "an address"},
    {"--sign", "a private key file"},
    {"--version", "a label"},
};

// Drops every slash at the end, so "cdn/content//" becomes "cdn/content" and a text of slashes
// alone becomes empty. Slashes inside the address stay.
std::string TrimSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// releases, rollback, promote and rollout all put a release into their document through this one
// mapping, and their print functions turn it back with FromValue. A field left out of the mapping
// would therefore be missing from the plain text output as well.
Json RecordJson(const ReleaseRecord& r) { return nuvo::Json::ToValue(r); }

void PrintJson(const Json& document) { std::cout << nuvo::Json::Dump(document) << "\n"; }

// What every command's run returns: its exit status, and with --json its document.
struct Outcome {
  // Failures normally arrive in main as exceptions. verify instead returns 1 here, because a
  // folder with problems still has a complete document to show, and an exception would lose it.
  int status = 0;
  Json document = Json::object();
};

// The version option is bound to a plain string, which RunBuild moves into the optional of
// BuildOptions. Its check refuses an empty label, so an empty string here can only mean that the
// option was not given.
struct BuildArgs {
  BuildOptions options;
  std::string version;
};

Outcome RunBuild(BuildArgs& args) {
  if (!args.version.empty()) args.options.version = args.version;
  // Trimmed before the build, because the address goes into the version record and publish --url
  // has to equal it; a stray final slash would make two spellings of the same base.
  args.options.abUrl = TrimSlashes(args.options.abUrl);
  const BuildResult result = ContentBuilder::Build(args.options);
  Outcome out;
  // These keys are read from two sides: by callers of --json and, by name, in PrintBuild. Renaming
  // one here means changing the printer too. The same holds for the documents of the other
  // commands.
  out.document = {{"bundleFolder", result.bundleFolder.string()},
                  {"bundles", result.bundles},
                  {"assets", result.assetCount},
                  {"version", result.version.version},
                  {"md5file", result.version.md5file},
                  {"ab_url", result.version.ab_url}};
  return out;
}

// Works from the document and not from BuildResult, so the readable text and the JSON output
// cannot disagree on a value.
void PrintBuild(const Json& d) {
  std::cout << "built " << d["bundles"].size() << " bundles (" << d["assets"].get<std::size_t>() << " assets) into "
            << d["bundleFolder"].get<std::string>() << "\n";
  for (const auto& b : d["bundles"]) std::cout << "  " << b.get<std::string>() << "\n";
  std::cout << "version " << d["version"].get<std::string>() << ", MD5 list " << d["md5file"].get<std::string>()
            << ", bundles at " << d["ab_url"].get<std::string>() << "\n";
}

Outcome RunPublish(PublishOptions& options, const std::string& url) {
  // An empty address leaves options.url as it was, which is how the publisher learns to use the
  // build's own ab_url.
  if (!url.empty()) options.url = url;
  const PublishResult result = CdnPublisher::Publish(options);
  Outcome out;
  // Names that do not apply, such as the signature of an unsigned release, become null instead of
  // an empty string. PrintPublish tests them with is_null to choose its wording, so that
  // distinction has to stay. Counts remain numbers even when they are zero.
  out.document = {{"platform", options.platform},
                  {"channel", result.channel},
                  {"version", result.version},
                  {"versionFile", result.versionName},
                  {"build", result.build},
                  {"platformFolder", result.platformFolder.string()},
                  {"copied", result.copied},
                  {"kept", result.kept},
                  {"stateFile", result.stateFile.string()},
                  {"signature", result.signatureName.empty() ? Json(nullptr) : Json(result.signatureName)},
                  {"compressed", result.compressed},
                  {"previous", result.previousVersionFile.empty() ? Json(nullptr) : Json(result.previousVersionFile)},
                  {"deltas", result.deltas},
                  {"deltasSkipped", result.deltasSkipped},
                  {"deltasFile", result.deltasName.empty() ? Json(nullptr) : Json(result.deltasName)},
                  {"warnings", result.warnings}};
  return out;
}

void PrintPublish(const Json& d) {
  // Warnings go to standard error, so standard output carries just the result. With --json this
  // function is not called, and the warnings are found in the document alone.
  for (const auto& w : d["warnings"]) std::cerr << kProgram << ": warning: " << w.get<std::string>() << "\n";
  std::cout << "published " << d["version"].get<std::string>() << " to " << d["platformFolder"].get<std::string>()
            << ": " << d["copied"].get<std::size_t>() << " copied, " << d["kept"].get<std::size_t>()
            << " already in place, " << d["compressed"].get<std::size_t>() << " zstd frames written\n";
  // Deltas need an earlier release to start from. When there is none, previous is null and the
  // line is left out instead of reporting zero deltas from nothing.
  if (!d["previous"].is_null())
    std::cout << d["deltas"].get<std::size_t>() << " deltas from " << d["previous"].get<std::string>() << " ("
              << d["deltasSkipped"].get<std::size_t>() << " left out: over 60% of the compressed file)\n";
  std::cout << "version file " << d["versionFile"].get<std::string>();
  if (!d["signature"].is_null()) std::cout << ", signed (" << d["signature"].get<std::string>() << ")";
  std::cout << ", endpoint answer of channel " << d["channel"].get<std::string>() << " in "
            << d["stateFile"].get<std::string>() << "\n";
}

}  // namespace

// Each block below registers one subcommand and binds its options to locals of main. Parsing calls
// the chosen command's callback, which settles the options and stores run and print; the work
// itself starts after parsing has succeeded, so a usage error cannot leave a command half done.
// The stored functions refer to those locals by reference, so the locals must stay declared at
// this level and not in an inner block.
int main(int argc, char** argv) {
  // The engine log would repeat on standard error what the tool reports itself.
  nuvo::Log::SetConsole(false);

  CLI::App app{"Builds asset bundles with their MD5 list and version record, publishes them to a CDN tree,\n"
               "keeps the tree's release history and channels, and inspects or verifies what it made.",
               kProgram};
  app.set_help_flag("-h,--help", "show this text and exit");
  // This flag belongs to the top-level app and prints the tool's version. The build command has
  // its own --version, which takes a label for the content.
  app.set_version_flag("--version", std::string(kProgram) + " " + holdfasts::cli::ToolVersion(),
                       "show the version and exit");
  app.get_formatter()->column_width(holdfasts::cli::kHelpColumn);
  // Exactly one subcommand must be given. The code after parsing relies on this when it takes
  // front() of the parsed subcommands without testing for an empty list.
  app.require_subcommand(1);
  app.allow_extras(false);
  app.footer("Run 'holdfasts-content COMMAND --help' for a command's arguments.\n"
             "Exit status: 0 success, 1 failure (the message says what failed), 2 bad usage.");
  // Shared by all the subcommands, which works because one command runs per process. Besides the
  // code at the end of main, the run function of inspect reads it to decide whether to print.
  bool json = false;
  auto addJson = [&json](CLI::App* command) {
    command->add_flag("--json", json, "print one JSON document on standard output (for CI)");
  };
  auto channelCheck = CLI::Validator(
      [](std::string& name) {
        // A CLI11 validator answers with text: an empty string accepts the value, and anything
        // else becomes the usage error. The condition therefore looks reversed, with the valid
        // name giving the empty result.
        return content_format::ReleaseChannel::IsValidName(name)
                   ? std::string()
                   : "must be a channel name: letters, digits, - and _, at most 64 (got " + name + ")";
      },
      "CHANNEL", "channel");
  const CLI::Validator platformCheck = holdfasts::cli::OneOf({"Android", "iOS"});
  // The two halves of the chosen command. run does the work and returns an Outcome; print turns
  // the document into readable text and is skipped with --json. Each callback has to set both,
  // since calling an empty std::function throws.
  std::function<Outcome()> run;
  std::function<void(const Json&)> print;

  // build
  BuildArgs build;
  // These defaults must be in place before the options are added, because capture_default_str
  // copies the current values into the help text. An option that is not given leaves its variable
  // untouched, so the same values also reach the build.
  build.options.abUrl = kDefaultAbUrl;
  build.options.appUrl = Zel_Framework::BuildConfig::DefaultAppUrl;
  build.options.baseCode = Zel_Framework::GameConfig::GetCsVersion();
  auto* buildCmd = app.add_subcommand(
      "build",
      "Bundle the resources folder SRC into OUT/AssetBundles: one bundle per top-level folder or file (finer\n"
      "where SRC/bundle-rules.txt says so), the assets map bundle, the manifest bundle \"AssetBundles\",\n"
      "MD5File.bytes and version.txt. Every Lua script is compiled first: a syntax error fails the build\n"
      "with file:line. OUT/AssetBundles is replaced as a whole, only once the build has succeeded. The same\n"
      "SRC always gives the same bytes.");
  buildCmd->add_option("SRC", build.options.src, "the resources folder")->required();
  buildCmd->add_option("OUT", build.options.out, "the output folder")->required();
  buildCmd->add_option("--version", build.version, "content version label (default: the MD5 list's digest)")
      ->check(CLI::Validator(
          [](std::string& v) { return v.empty() ? std::string("needs a label that is not empty") : std::string(); }, "LABEL"));
  buildCmd->add_option("--ab-url", build.options.abUrl,
                       "CDN base for the MD5 list and bundles; publish --url must be the same (default " +
                           std::string(kDefaultAbUrl) + ")");
  buildCmd->add_option("--app-url", build.options.appUrl, "download page opened when the host is too old")->capture_default_str();
  buildCmd->add_option("--base-code", build.options.baseCode, "carried in version.txt")->capture_default_str();
  addJson(buildCmd);
  buildCmd->callback([&] {
    // This inner function outlives the callback that creates it. It may, because it refers to
    // locals of main and to nothing local to the callback; a variable declared in the callback
    // would be gone by the time run is called.
    run = [&] { return RunBuild(build); };
    print = PrintBuild;
  });

  // publish
  PublishOptions publish;
  // For these three, an empty string means that the option was not given. Only a non-empty value
  // is copied into PublishOptions, so that otherwise the field keeps its own default.
  std::string publishUrl;
  std::string signKey;
  std::string previous;
  auto* publishCmd = app.add_subcommand(
      "publish",
      "Copy the build in OUT/AssetBundles to CDN/AssetBundles/<platform>/ under content-addressed names\n"
      "(\"<md5>!<file>\"), record the version endpoint's answer for the platform in the channel's state\n"
      "(CDN/endpoint.json for the default channel) and the release in CDN/releases.jsonl. Files already in\n"
      "place are kept; nothing is deleted or changed. Running it again changes nothing but the history.\n"
      "Beside each file goes its zstd frame (\"<md5>!<file>.zst\"); for each file changed since the previous\n"
      "release, a delta from that release's file (\"<old>-<new>!<file>.zpatch\", listed in \"<md5>!deltas.txt\")\n"
      "unless it is over 60% of the zstd frame. The version record names both.");
  publishCmd->add_option("OUT", publish.out, "the build's output folder")->required();
  publishCmd->add_option("CDN", publish.cdn, "the CDN tree")->required();
  publishCmd->add_option("--platform", publish.platform, "Android or iOS")->required()->check(platformCheck);
  publishCmd->add_option("--url", publishUrl,
                         "CDN base the endpoint hands out; must be the build's ab_url (the default)");
  publishCmd->add_flag("--force", publish.force, "publish even when --url differs from the build's ab_url (warns)");
  publishCmd->add_option("--minimum-ver", publish.minimumVer, "lowest host build code allowed to run (0: no limit)")->capture_default_str();
  publishCmd->add_option("--permissions-ver", publish.permissionsVer, "permission version (0: none)")->capture_default_str();
  publishCmd->add_option("--channel", publish.channel, "the channel whose answer changes")->capture_default_str()->check(channelCheck);
  // Checking the path during parsing turns a mistyped key file into a usage error, before the
  // publisher has copied anything into the tree.
  publishCmd->add_option("--sign", signKey, "sign the version file with this private key (from keygen)")
      ->check(holdfasts::cli::ExistingFile());
  publishCmd->add_option("--zstd-level", publish.zstdLevel, "level of the zstd frame written beside each file (1-22)")
      ->capture_default_str()->check(CLI::Range(1, 22));
  // Held in the negative because a flag starts as false and becomes true when given. The callback
  // inverts it, so publish.compress is true unless --no-compression is on the command line.
  bool noCompression = false;
  publishCmd->add_flag("--no-compression", noCompression,
                       "write no zstd frames (the host then fetches the plain files, or deltas)");
  // The range starts at 1, so a release that would reach no install at all is refused as bad
  // usage.
  publishCmd->add_option("--percent", publish.percent,
                         "share of installs the release reaches (1-100); the others keep what the channel served")
      ->capture_default_str()->check(CLI::Range(1, 100));
  publishCmd->add_option("--expires-days", publish.expiresDays,
                         "with --sign: days the release statement stays valid (hosts refuse it after)")
      ->capture_default_str()->check(CLI::Range(1, 3650));
  publishCmd->add_option("--previous", previous,
                         "release the deltas start from: a version label or version file published before on the\n"
                         "platform (default: what the channel serves now)");
  addJson(publishCmd);
  publishCmd->callback([&] {
    if (!signKey.empty()) publish.signKey = signKey;
    if (!previous.empty()) publish.previous = previous;
    publish.compress = !noCompression;
    run = [&] { return RunPublish(publish, publishUrl); };
    print = PrintPublish;
  });

  // inspect
  std::string inspectFile;
  auto* inspectCmd = app.add_subcommand(
      "inspect", "Print a bundle's name and assets (and, for the manifest bundle, every recorded bundle).");
  inspectCmd->add_option("FILE", inspectFile, "a bundle file")->required();
  addJson(inspectCmd);
  inspectCmd->callback([&] {
    run = [&] {
      std::string error;
      const auto description = BundleInspector::Inspect(inspectFile, error);
      if (!description) throw ContentError(inspectFile + ": " + error);
      Outcome out;
      // ToJson gives text. It is parsed again so that its keys become part of the document; stored
      // as it is, the whole description would appear as one quoted string.
      out.document = Json::parse(BundleInspector::ToJson(*description));
      // Describe writes the readable form straight to the stream, so it runs here and not in
      // print. It has to be skipped with --json, or its text would mix with the one JSON document
      // on standard output.
      if (!json) BundleInspector::Describe(inspectFile, std::cout, error);
      return out;
    };
    // Nothing is left to print, but the function must still be set: main calls print without
    // testing it, and outside the try block.
    print = [](const Json&) {};
  });

  // verify
  std::string verifyDir;
  auto* verifyCmd = app.add_subcommand(
      "verify",
      "Check a bundle folder against its MD5File.bytes: every listed file present with its digest and size,\n"
      "every bundle opening under its listed name, every Lua script compiling, version.txt naming the list.");
  verifyCmd->add_option("DIR", verifyDir, "a bundle folder (OUT/AssetBundles, or a writable data folder's)")->required();
  addJson(verifyCmd);
  verifyCmd->callback([&] {
    run = [&] {
      const VerifyReport report = ContentVerifier::Verify(verifyDir);
      Outcome out;
      out.status = report.Ok() ? 0 : 1;
      out.document = {{"folder", verifyDir}, {"checked", report.checked}, {"problems", report.problems},
                      {"notes", report.notes}};
      return out;
    };
    // Notes do not affect the verdict: a folder that has only notes still ends with the OK line
    // and status 0. Notes and the OK line go to standard output, problems and their summary to
    // standard error.
    print = [&](const Json& d) {
      for (const auto& n : d["notes"]) std::cout << "note: " << n.get<std::string>() << "\n";
      for (const auto& p : d["problems"]) std::cerr << "problem: " << p.get<std::string>() << "\n";
      const std::size_t problems = d["problems"].size();
      if (problems != 0)
        std::cerr << kProgram << ": " << verifyDir << " does not match its MD5 list (" << problems << " problem"
                  << (problems == 1 ? "" : "s") << ")\n";
      else
        std::cout << "OK: " << d["checked"].get<std::size_t>() << " files match "
                  << content_format::ContentNames::Md5ListFile << "\n";
    };
  });

  // releases
  std::filesystem::path releasesCdn;
  std::string releasesPlatform;
  std::string releasesChannel;
  auto* releasesCmd = app.add_subcommand(
      "releases", "List the CDN tree's release history, oldest first; '*' marks what each channel serves now.");
  // The folder must exist, so a mistyped path is a usage error instead of looking like a tree
  // without history. publish leaves this check out for its own CDN argument.
  releasesCmd->add_option("CDN", releasesCdn, "the CDN tree")->required()->check(holdfasts::cli::ExistingFolder());
  releasesCmd->add_option("--platform", releasesPlatform, "only this platform")->check(platformCheck);
  releasesCmd->add_option("--channel", releasesChannel, "only this channel")->check(channelCheck);
  addJson(releasesCmd);
  releasesCmd->callback([&] {
    run = [&] {
      // Turns an option that was not given, which is an empty string here, into nullopt, so that
      // List applies no filter for it.
      auto optional = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
      Outcome out;
      // Created before the loop, so that a tree without matching releases gives an empty array and
      // not a missing key, which print and readers of the JSON would trip over.
      out.document["releases"] = Json::array();
      for (const ReleaseListing& l : ReleaseManager::List(releasesCdn, optional(releasesPlatform), optional(releasesChannel))) {
        Json r = RecordJson(l.record);
        // Whether a channel serves the release now is a fact of the listing, not of the record, so
        // it is added beside the record's own keys and read back separately by print.
        r["current"] = l.current;
        out.document["releases"].push_back(r);
      }
      return out;
    };
    print = [](const Json& d) {
      std::vector<ReleaseListing> listings;
      // A record that cannot be converted back becomes a default one, so the table still has one
      // row for each release in the document.
      for (const auto& r : d["releases"])
        listings.push_back({nuvo::Json::FromValue<ReleaseRecord>(r).value_or(ReleaseRecord{}), r["current"].get<bool>()});
      std::cout << ReleaseTable::Format(listings);
    };
  });

  // rollback
  std::filesystem::path rollbackCdn;
  std::string rollbackPlatform;
  std::string rollbackVersion;
  std::string rollbackChannel(content_format::ReleaseChannel::Default);
  auto* rollbackCmd = app.add_subcommand(
      "rollback",
      "Point a channel's endpoint answer for a platform back at an earlier published release, in one step and\n"
      "without copying a file; the update server answers with it from its next request.");
  rollbackCmd->add_option("CDN", rollbackCdn, "the CDN tree")->required()->check(holdfasts::cli::ExistingFolder());
  rollbackCmd->add_option("--platform", rollbackPlatform, "Android or iOS")->required()->check(platformCheck);
  rollbackCmd->add_option("--to", rollbackVersion, "the release: its version label or version file name")->required();
  rollbackCmd->add_option("--channel", rollbackChannel, "the channel to re-point")->capture_default_str()->check(channelCheck);
  std::string rollbackKey;
  int rollbackExpires = 30;
  rollbackCmd->add_option("--sign", rollbackKey, "sign a rollback statement with this private key, so hosts that\n"
                                                 "installed a later signed release accept going back")
      ->check(holdfasts::cli::ExistingFile());
  rollbackCmd->add_option("--expires-days", rollbackExpires, "with --sign: days the statement stays valid")
      ->capture_default_str()->check(CLI::Range(1, 3650));
  addJson(rollbackCmd);
  rollbackCmd->callback([&] {
    run = [&] {
      Outcome out;
      // Stays empty without --sign. Rollback takes the text of the key, whereas publish is given
      // the path, so the file is read here. Reading it first means that an unreadable key ends the
      // command before the channel has been changed.
      std::optional<std::string> key;
      if (!rollbackKey.empty()) {
        std::string error;
        key = nuvo::Files::ReadAllText(rollbackKey, &error);
        if (!key) throw ContentError("cannot read the signing key " + rollbackKey + ": " + error);
      }
      out.document["release"] = RecordJson(
          ReleaseManager::Rollback(rollbackCdn, rollbackPlatform, rollbackVersion, rollbackChannel, key, rollbackExpires));
      return out;
    };
    print = [](const Json& d) {
      const auto r = nuvo::Json::FromValue<ReleaseRecord>(d["release"]).value_or(ReleaseRecord{});
      std::cout << "channel " << r.channel << " serves " << r.version << " (" << r.versionFile << ") to " << r.platform
                << " again\n";
    };
  });

  // promote
  std::filesystem::path promoteCdn;
  std::string promoteFrom;
  std::string promoteTo;
  std::string promotePlatform;
  auto* promoteCmd = app.add_subcommand(
      "promote", "Give channel TO what channel FROM serves now (every platform, or one), in one step.");
  promoteCmd->add_option("CDN", promoteCdn, "the CDN tree")->required()->check(holdfasts::cli::ExistingFolder());
  promoteCmd->add_option("--from", promoteFrom, "the channel whose releases are given ('default' for none)")
      ->required()->check(channelCheck);
  promoteCmd->add_option("--to", promoteTo, "the channel that gets them ('default' for everyone)")
      ->required()->check(channelCheck);
  promoteCmd->add_option("--platform", promotePlatform, "only this platform")->check(platformCheck);
  int promotePercent = 100;
  promoteCmd->add_option("--percent", promotePercent,
                         "share of TO's installs the releases reach (1-100); the others keep what TO served")
      ->capture_default_str()->check(CLI::Range(1, 100));
  addJson(promoteCmd);
  promoteCmd->callback([&] {
    run = [&] {
      Outcome out;
      out.document["releases"] = Json::array();
      const auto platform = promotePlatform.empty() ? std::nullopt : std::optional<std::string>(promotePlatform);
      for (const ReleaseRecord& r : ReleaseManager::Promote(promoteCdn, promoteFrom, promoteTo, platform, promotePercent))
        out.document["releases"].push_back(RecordJson(r));
      return out;
    };
    print = [](const Json& d) {
      for (const auto& j : d["releases"]) {
        const auto r = nuvo::Json::FromValue<ReleaseRecord>(j).value_or(ReleaseRecord{});
        // A record without a version label is shown by its version file instead. The share is
        // added only below 100: a percent of 25 appends " (25% of installs)", while 100 appends
        // nothing.
        std::cout << "channel " << r.channel << " serves " << (r.version.empty() ? r.versionFile : r.version) << " to "
                  << r.platform << (r.percent < 100 ? " (" + std::to_string(r.percent) + "% of installs)" : "") << "\n";
      }
    };
  });

  // rollout
  std::filesystem::path rolloutCdn;
  std::string rolloutPlatform;
  std::string rolloutChannel(content_format::ReleaseChannel::Default);
  int rolloutPercent = 100;
  auto* rolloutCmd = app.add_subcommand(
      "rollout",
      "Widen or narrow the share of a channel's installs that its current release reaches, in one step;\n"
      "the others keep the release it followed. At 100 every install has it.");
  rolloutCmd->add_option("CDN", rolloutCdn, "the CDN tree")->required()->check(holdfasts::cli::ExistingFolder());
  rolloutCmd->add_option("--platform", rolloutPlatform, "Android or iOS")->required()->check(platformCheck);
  rolloutCmd->add_option("--channel", rolloutChannel, "the channel")->capture_default_str()->check(channelCheck);
  // Required here, although publish and promote fall back on a default. Leaving it out is a usage
  // error, so a partial rollout cannot be widened to every install by omission.
  rolloutCmd->add_option("--percent", rolloutPercent, "share of installs (1-100)")->required()->check(CLI::Range(1, 100));
  addJson(rolloutCmd);
  rolloutCmd->callback([&] {
    run = [&] {
      Outcome out;
      out.document["release"] = RecordJson(ReleaseManager::Rollout(rolloutCdn, rolloutPlatform, rolloutChannel, rolloutPercent));
      return out;
    };
    print = [](const Json& d) {
      const auto r = nuvo::Json::FromValue<ReleaseRecord>(d["release"]).value_or(ReleaseRecord{});
      std::cout << "channel " << r.channel << " serves " << (r.version.empty() ? r.versionFile : r.version) << " to "
                << r.percent << "% of " << r.platform << " installs\n";
    };
  });

  // keygen
  std::string keyPrefix;
  bool keyForce = false;
  auto* keygenCmd = app.add_subcommand(
      "keygen",
      "Make an Ed25519 key pair for signed releases: PREFIX.key (the private key, readable by you only;\n"
      "give it to publish --sign) and PREFIX.pub (the public key, for the host's release_public_key setting).");
  keygenCmd->add_option("PREFIX", keyPrefix, "where the two files go, without their endings")->required();
  keygenCmd->add_flag("--force", keyForce, "replace existing key files");
  addJson(keygenCmd);
  keygenCmd->callback([&] {
    run = [&] {
      // The endings are appended to the prefix as text and do not replace an extension: "rel.v2"
      // gives "rel.v2.key" and "rel.v2.pub".
      const std::filesystem::path privateFile = keyPrefix + ".key";
      const std::filesystem::path publicFile = keyPrefix + ".pub";
      std::error_code ec;
      // Either file is enough to refuse. Replacing only one half would leave a private and a
      // public key that do not belong together, and signatures made with the one would fail
      // against the other.
      if (!keyForce && (std::filesystem::exists(privateFile, ec) || std::filesystem::exists(publicFile, ec)))
        throw ContentError(privateFile.string() + " or " + publicFile.string() +
                           " exists; a release key is not replaced without --force");
      std::string error;
      const auto pair = content_format::ReleaseSignature::Generate(error);
      if (!pair) throw ContentError(error);
      // The private key is never readable by others, not even for a moment.
      const mode_t old = ::umask(077);
      // A mask of 077 removes all rights of group and others, so a file created with mode 0666
      // ends up as 0600. The mask applies to the whole process, so it is put back before the
      // result is tested; a failed write then cannot leave it in force, and the public key file is
      // written under the usual mask.
      const bool wrote = nuvo::Files::WriteAllText(privateFile, pair->privatePem, &error);
      ::umask(old);
      if (!wrote) throw ContentError("cannot write " + privateFile.string() + ": " + error);
      // The private key is already on disk at this point. If this write fails, running the command
      // again needs --force, because the .key file now exists.
      if (!nuvo::Files::WriteAllText(publicFile, pair->publicKey + "\n", &error))
        throw ContentError("cannot write " + publicFile.string() + ": " + error);
      Outcome out;
      // Holds the public key itself but only the file name of the private one, so the JSON can end
      // up in a CI log without giving the private key away.
      out.document = {{"privateKeyFile", privateFile.string()}, {"publicKeyFile", publicFile.string()},
                      {"publicKey", pair->publicKey}};
      return out;
    };
    print = [](const Json& d) {
      std::cout << "private key " << d["privateKeyFile"].get<std::string>() << " (keep it secret)\n"
                << "public key " << d["publicKeyFile"].get<std::string>() << ": " << d["publicKey"].get<std::string>()
                << "\n";
    };
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // In CLI11 the requests for help and version are parse errors too, so their handlers must
    // stand before the general one. A request made after a command name shows that command's help,
    // otherwise the tool's.
    std::cout << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << kProgram << " " << holdfasts::cli::ToolVersion() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    // An exit code of 0 marks a request that CLI11 counts as success, and its own handling is kept
    // for that. The remaining errors are real usage errors and are worded with the help of
    // kValueWords.
    if (e.get_exit_code() == 0) return app.exit(e);
    return holdfasts::cli::ReportUsageError(kProgram, holdfasts::cli::UsageMessage(app, e, kValueWords));
  }

  const std::string command = app.get_subcommands().front()->get_name();
  Outcome outcome;
  try {
    outcome = run();
  } catch (const std::exception& e) {
    // A failed command still gives one document with --json, so a CI job can parse standard output
    // either way. The message goes to standard error in both modes.
    if (json) PrintJson({{"command", command}, {"ok", false}, {"error", e.what()}});
    std::cerr << kProgram << ": error: " << e.what() << "\n";
    return 1;
  }
  if (json) {
    Json document = {{"command", command}, {"ok", outcome.status == 0}};
    // The command's keys are placed on the same level as command and ok. A command must not use
    // those two names in its own document, because its value would replace the one set here.
    for (auto& [key, value] : outcome.document.items()) document[key] = value;
    PrintJson(document);
  } else {
    print(outcome.document);
  }
  return outcome.status;
}
