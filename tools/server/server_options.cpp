#include "tools/server/server_options.h"

#include <charconv>

namespace holdfasts::server {
namespace {

// "HOST:PORT" or "[IPv6]:PORT".
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error) {
  std::string hostPart;
  std::string portPart;
  if (text.starts_with("[")) {
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "--listen \"" + text + "\": write an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
    hostPart = text.substr(1, close - 1);
    portPart = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) {
      error = "--listen \"" + text + "\": expected HOST:PORT, for example 127.0.0.1:8080";
      return false;
    }
    hostPart = text.substr(0, colon);
    portPart = text.substr(colon + 1);
  }
  int value = -1;
  const auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
  if (hostPart.empty() || portPart.empty() || ec != std::errc() || end != portPart.data() + portPart.size() ||
      value < 0 || value > 65535) {
    error = "--listen \"" + text + "\": expected HOST:PORT with a port from 0 to 65535";
    return false;
  }
  host = hostPart;
  port = value;
  return true;
}

}  // namespace

std::string ServerUsage() {
  return "Usage: holdfasts-server --cdn CDN [options]\n"
         "\n"
         "Answers the version endpoint POST /service/newGameVersion/getNewVersion from the state that\n"
         "`holdfasts-content publish` records in CDN/endpoint.json, and with --static serves the CDN tree.\n"
         "\n"
         "Options:\n"
         "  --cdn CDN            the CDN tree (required)\n"
         "  --static             also serve the files of the CDN tree under their paths\n"
         "  --listen HOST:PORT   address to listen on (default 127.0.0.1:8080; port 0 picks a free port;\n"
         "                       [ADDRESS]:PORT for IPv6)\n"
         "  --port-file FILE     write the port listened on to FILE once the server accepts connections\n"
         "  --tls-cert FILE      serve HTTPS with this PEM certificate (chain) ...\n"
         "  --tls-key FILE       ... and this PEM private key (both or neither)\n"
         "  --workers N          threads of the event loop (default 4)\n"
         "  --idle-timeout SECS  close a connection that sends nothing for SECS seconds (default 10)\n"
         "  --max-per-client N   connections at once from one client address (default 64)\n"
         "  --help               show this text\n"
         "\n"
         "Each request is logged as one line on standard output. SIGTERM or SIGINT stops the server.\n"
         "Exit status: 0 after a clean stop, 1 when the server cannot start, 2 for wrong flags.\n";
}

ParsedOptions ParseServerOptions(std::span<const std::string> args) {
  ServerOptions options;
  ParsedOptions result;
  auto fail = [&](std::string error) {
    result.error = std::move(error);
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    if (const size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      inlineValue = flag.substr(eq + 1);
      flag.resize(eq);
    }
    auto value = [&](std::string& out) -> bool {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < args.size()) {
        out = args[++i];
      } else {
        result.error = flag + " needs a value";
        return false;
      }
      if (out.empty()) {
        result.error = flag + " needs a non-empty value";
        return false;
      }
      return true;
    };
    std::string text;
    if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--static") {
      if (inlineValue) return fail("--static takes no value");
      options.serveStatic = true;
    } else if (flag == "--cdn") {
      if (!value(text)) return result;
      options.cdn = text;
    } else if (flag == "--listen") {
      if (!value(text) || !ParseListen(text, options.host, options.port, result.error)) return result;
    } else if (flag == "--port-file") {
      if (!value(text)) return result;
      options.portFile = text;
    } else if (flag == "--tls-cert") {
      if (!value(text)) return result;
      options.tlsCert = text;
    } else if (flag == "--tls-key") {
      if (!value(text)) return result;
      options.tlsKey = text;
    } else if (flag == "--workers" || flag == "--idle-timeout" || flag == "--max-per-client") {
      if (!value(text)) return result;
      int number = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (ec != std::errc{} || end != text.data() + text.size() || number < 1 || number > 100000)
        return fail(flag + " \"" + text + "\": expected a whole number from 1 to 100000");
      (flag == "--workers" ? options.workerThreads
       : flag == "--idle-timeout" ? options.idleTimeoutSeconds
                                  : options.maxPerClient) = number;
    } else {
      return fail("unknown argument \"" + args[i] + "\"");
    }
  }
  if (!options.help) {
    if (options.cdn.empty()) return fail("--cdn CDN is required");
    if (options.tlsCert.empty() != options.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
  }
  result.options = std::move(options);
  return result;
}

}  // namespace holdfasts::server
