/*
 * Turns the command line into ServerOptions by means of CLI11. MakeApp binds the flags by
 * reference to an options object and an error string owned by its caller, so both must stay alive
 * while the app is used. ParseServerOptions parses through that app, then checks what the flag
 * table does not, and returns either the options or an error text. ServerUsage builds the same app
 * on throwaway values just to print its help.
 */
#include "tools/server/server_options.h"

#include "framework/content_format/version_endpoint.h"
#include "tools/server/dashboard_access.h"
#include "cli/cli_conventions.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace holdfasts::server {
namespace {

// "HOST:PORT" or "[IPv6]:PORT".
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error) {
  std::string hostPart;
  std::string portPart;
  if (text.starts_with("[")) {
    // For "[::1]:8080" the closing bracket is at 4: the host is the 3 characters from 1, "::1",
    // and the port starts at 6.
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "--listen \"" + text + "\": write an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
    hostPart = text.substr(1, close - 1);
    portPart = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    // A second colon means an IPv6 address without brackets. In "::1:8080" it would be unclear
    // where the address ends and the port begins, so such text is refused.
    if (colon == std::string::npos || text.find(':') != colon) {
      error = "--listen \"" + text + "\": expected HOST:PORT, for example 127.0.0.1:8080";
      return false;
    }
    hostPart = text.substr(0, colon);
    portPart = text.substr(colon + 1);
  }
  int value = -1;
  const auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
  // from_chars stops at the first character that is not part of the number, so the end has to be
  // checked too: "80x" would otherwise pass as 80. A number too large for int sets ec, and "-1"
  // parses but fails the range test.
  if (hostPart.empty() || portPart.empty() || ec != std::errc() || end != portPart.data() + portPart.size() ||
      value < 0 || value > 65535) {
    error = "--listen \"" + text + "\": expected HOST:PORT with a port from 0 to 65535";
    return false;
  }
  // Written only after all checks, so a refused text leaves the caller's host and port as they
  // were.
  host = hostPart;
  port = value;
  return true;
}

// The flags, bound to `options`; the --help text is made from the same table.
std::unique_ptr<CLI::App> MakeApp(ServerOptions& options, std::string& listenError) {
  using holdfasts::content_format::VersionEndpoint;
  auto app = std::make_unique<CLI::App>(
      "Answers the version endpoint POST " + std::string(VersionEndpoint::Path) + " from the state that\n" +
          "`holdfasts-content publish` records in CDN/" + std::string(VersionEndpoint::StateFile) +
          ", and with --static serves the CDN tree.",
      "holdfasts-server");
  app->set_help_flag("-h,--help", "show this text and exit");
  // Lets the parse go through with unknown arguments left over; ParseServerOptions then reports
  // them itself through UnknownArguments.
  app->allow_extras();
  app->set_version_flag("--version", std::string("holdfasts-server ") + holdfasts::cli::ToolVersion(),
                        "show the version and exit");
  app->get_formatter()->column_width(holdfasts::cli::kHelpColumn);
  app->footer(
      "Each request is logged as one line on standard output. SIGTERM or SIGINT stops the server.\n"
      "Exit status: 0 after a clean stop, 1 when the server cannot start, 2 for wrong flags.");
  // A CLI11 validator accepts by returning an empty string; any other text is the error message.
  auto nonEmpty = CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a value that is not empty") : ""; },
                                 "", "non-empty");
  app->add_option("--cdn", options.cdn, "the CDN tree (required)")->required()->type_name("CDN")->check(nonEmpty);
  app->add_flag("--static", options.serveStatic, "also serve the files of the CDN tree under their paths");
  app->add_option_function<std::string>(
         "--listen",
         [&options, &listenError](const std::string& text) {
           // The exception is a CLI::ParseError, so it ends in the last catch of
           // ParseServerOptions, like any other wrong flag.
           if (!ParseListen(text, options.host, options.port, listenError)) throw CLI::ValidationError(listenError);
         },
         "address to listen on (default 127.0.0.1:8080; port 0 picks a free port; [ADDRESS]:PORT for IPv6)")
      ->type_name("HOST:PORT");
  app->add_option("--port-file", options.portFile, "write the port listened on to FILE once the server accepts connections")
      ->type_name("FILE")->check(nonEmpty);
  auto* cert = app->add_option("--tls-cert", options.tlsCert, "serve HTTPS with this PEM certificate (chain) ...")
                   ->type_name("FILE")->check(nonEmpty);
  auto* key = app->add_option("--tls-key", options.tlsKey, "... and this PEM private key (both or neither)")
                  ->type_name("FILE")->check(nonEmpty);
  // Each needs the other, so giving only one of the two is a parse error. Both calls are
  // necessary, as needs works in one direction.
  cert->needs(key);
  key->needs(cert);
  app->add_option("--workers", options.workerThreads, "threads of the event loop (default 4)")
      ->type_name("N")->check(holdfasts::cli::WholeNumberIn(1, 1024));
  app->add_option("--idle-timeout", options.idleTimeoutSeconds,
                  "close a connection that sends nothing for SECS seconds (default 10)")
      ->type_name("SECS")->check(holdfasts::cli::WholeNumberIn(1, 3600));
  app->add_option("--header-timeout", options.headerTimeoutSeconds,
                  "close a connection whose request header is not complete within SECS seconds, however\n"
                  "slowly it trickles in (default 10)")
      ->type_name("SECS")->check(holdfasts::cli::WholeNumberIn(1, 3600));
  app->add_option("--max-connections", options.maxConnections,
                  "connections open at once; past that a request gets 503 with Retry-After (default 10000)")
      ->type_name("N")->check(holdfasts::cli::WholeNumberIn(1, 1000000));
  app->add_option("--max-per-client", options.maxPerClient,
                  "connections at once from one client address (default 0: no cap, since a carrier puts\n"
                  "thousands of players behind one address)")
      ->type_name("N")->check(holdfasts::cli::WholeNumberIn(0, 100000));
  app->add_flag("--dashboard", options.dashboard,
                "serve the release page at /dashboard/ (read-only); without a token only on a loopback\n"
                "address, elsewhere its requests get 401");
  app->add_option("--dashboard-token", options.dashboardToken,
                  "require TOKEN of every release page request, as \"Authorization: Bearer TOKEN\" or the\n"
                  "cookie that /dashboard/login?token=TOKEN sets (16 or more of A-Z a-z 0-9 - _ . ~)")
      ->type_name("TOKEN")
      ->check(CLI::Validator([](std::string& v) { return DashboardAccess::TokenProblem(v); }, "", "token"));
  return app;
}

}  // namespace

std::string ServerUsage() {
  // Freshly made options, used only so that the flags have something to bind to.
  ServerOptions options;
  std::string unused;
  return MakeApp(options, unused)->help();
}

ParsedOptions ParseServerOptions(std::span<const std::string> args) {
  ParsedOptions result;
  ServerOptions options;
  std::string listenError;
  auto app = MakeApp(options, listenError);
  // CLI11 takes the first element as the program's name and does not parse it; args comes without
  // one. The pointers added next refer to the strings in args, which outlive the parse.
  std::vector<const char*> argv = {"holdfasts-server"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  try {
    app->parse(static_cast<int>(argv.size()), argv.data());
    if (const std::string unknown = holdfasts::cli::UnknownArguments(*app); !unknown.empty()) {
      result.error = unknown;
      return result;
    }
    // Reached only by a normal parse: --help and --version throw past it, so they work even beside
    // a token without --dashboard.
    if (!options.dashboardToken.empty() && !options.dashboard) {
      result.error = "--dashboard-token is the release page's: add --dashboard";
      return result;
    }
  } catch (const CLI::CallForHelp&) {
    // CallForHelp and CallForVersion derive from CLI::ParseError, so their handlers must stand
    // before the general one, or asking for help would be reported as a usage error.
    options.help = true;
  } catch (const CLI::CallForVersion&) {
    options.version = true;
  } catch (const CLI::ParseError& e) {
    result.error = holdfasts::cli::UsageMessage(*app, e);
    return result;
  }
  // Help and version requests arrive here too, as options with their flag set, and the caller has
  // to look at those two flags before using the rest. On every error path options stays unset,
  // which is how main tells failure.
  result.options = std::move(options);
  return result;
}

}  // namespace holdfasts::server
