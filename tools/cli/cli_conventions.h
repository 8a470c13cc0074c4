#pragma once
// What the project's command-line programs share: the version they report, and one wording and exit
// status for usage errors.

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace holdfasts::cli {

// The project's version, as `--version` prints it.
const char* ToolVersion();

// The text of a command-line error, without the program name. An argument the program does not know
// is named first, whatever else was wrong: it is the likeliest cause (a misspelt flag).
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error);
// The text for arguments left over after a parse that allowed extras; empty when there were none.
std::string UnknownArguments(const CLI::App& app);

// Writes "PROGRAM: MESSAGE" and a pointer to --help on standard error; returns the usage exit status, 2.
int ReportUsageError(const std::string& program, const std::string& message);

}  // namespace holdfasts::cli
