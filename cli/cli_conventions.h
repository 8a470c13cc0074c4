#pragma once
// What the project's command-line programs share: the version they report, one wording and exit
// status for usage errors, and the checks of option values whose failures read in that wording.
// Every usage error is said in the programs' own words ("--frames needs a number of frames",
// "--platform must be Android or iOS (got android)"), never in the parser library's.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace CLI {
class App;
class ParseError;
class Validator;
}  // namespace CLI

namespace holdfasts::cli {

// The project's version, as `--version` prints it.
const char* ToolVersion();

// What an option's value is, in words, by the option's name ("--frames": "a number of frames").
// An option not listed is described by its type name: FILE "a file name", DIR "a folder", N "a
// whole number", "on|off" "on or off", ...
using ValueWords = std::map<std::string, std::string, std::less<>>;

// The text of a command-line error, without the program name. An argument the program does not know
// is named first, whatever else was wrong: it is the likeliest cause (a misspelt flag).
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error, const ValueWords& words = {});
// The text for arguments left over after a parse that allowed extras; empty when there were none.
std::string UnknownArguments(const CLI::App& app);

// Writes "PROGRAM: MESSAGE" and a pointer to --help on standard error; returns the usage exit status, 2.
int ReportUsageError(const std::string& program, const std::string& message);

// Checks whose failures say "must be ... (got ...)" after the option's name.
CLI::Validator OneOf(std::initializer_list<std::string_view> choices);  // "must be Android or iOS (got android)"
CLI::Validator ExistingFolder();                                         // "must be an existing folder (got x)"
CLI::Validator ExistingFile();                                           // "must be an existing file (got x)"
CLI::Validator WholeNumberIn(long long lowest, long long highest);       // "must be a whole number from 1 to 64 (got 0)"

// The width of the left column of --help: option names and their values, then two blanks at
// least before the description.
inline constexpr std::size_t kHelpColumn = 32;

}  // namespace holdfasts::cli
