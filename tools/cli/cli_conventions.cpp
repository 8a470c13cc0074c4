/*
 * Turns the outcome of a CLI11 parse into one usage-error text, where a leftover argument outranks
 * the parser's own message.
 */
#include "tools/cli/cli_conventions.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace holdfasts::cli {

const char* ToolVersion() { return HOLDFASTS_VERSION; }

std::string UnknownArguments(const CLI::App& app) {
  const auto extras = app.remaining();
  if (extras.empty()) return {};
  // Only the first leftover is named, so several misspelt flags are reported one run at a time.
  return "unknown argument \"" + extras.front() + "\"";
}

std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  const std::string unknown = UnknownArguments(app);
  return unknown.empty() ? error.what() : unknown;
}

int ReportUsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nRun '%s --help' to see the flags.\n", program.c_str(), message.c_str(),
               program.c_str());
  return 2;
}

}  // namespace holdfasts::cli
