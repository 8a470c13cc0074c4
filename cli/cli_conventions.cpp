/*
 * Turns a failed CLI11 parse into one sentence in the programs' own wording. UsageMessage looks
 * for leftover arguments through UnknownArguments and, when there are none, hands the error to
 * Translate. Translate picks the sentence by the error's class, but the option at fault is known
 * only from the library's text, so FindOption matches option names against the start of the
 * message. The validators at the end are the other half: the text they return on failure comes
 * back inside a ValidationError, and Translate puts the option's name in front of it.
 */
#include "cli/cli_conventions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace holdfasts::cli {
namespace {

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& choices) {
  std::string out;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The separator goes before an item, so one choice stands alone and an empty list gives an
    // empty string. With three items, i = 1 adds ", " and i = 2, the last, adds " or ".
    if (i > 0) out += i + 1 == choices.size() ? " or " : ", ";
    out += choices[i];
  }
  return out;
}

// An option's value in words, from its type name when the program gave none.
std::string WordsFor(const CLI::Option& option, const ValueWords& words) {
  // The program's own words win over the type name; the key is the name as get_name() gives it,
  // dashes included.
  if (const auto it = words.find(option.get_name()); it != words.end()) return it->second;
  const std::string type = option.get_type_name();
  static const std::map<std::string, std::string, std::less<>> kByType = {
      {"FILE", "a file name"},   {"DIR", "a folder"},           {"N", "a whole number"},
      {"INT", "a whole number"}, {"UINT", "a whole number"},    {"FLOAT", "a number"},
      {"SECONDS", "a number of seconds"}, {"SECS", "a number of seconds"}, {"URL", "an address"},
      {"NAME", "a name"},        {"TEXT", "a value"},            {"LABEL", "a label"},
      {"CHANNEL", "a channel name"}, {"CDN", "the CDN tree's folder"}, {"HOST:PORT", "an address HOST:PORT"},
  };
  if (const auto it = kByType.find(type); it != kByType.end()) return it->second;
  // For "on|off" the first bar is at 2, giving "on", and start moves to 3. No further bar is
  // found, so bar is npos, substr runs to the end of the text and gives "off" before the loop
  // ends.
  if (type.find('|') != std::string::npos) {
    std::vector<std::string> choices;
    for (std::size_t start = 0;;) {
      const std::size_t bar = type.find('|', start);
      choices.push_back(type.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return Alternatives(choices);
  }
  // A type name that is in neither form is shown as it stands, after "a value".
  return type.empty() ? "a value" : "a value " + type;
}

// The option of `app` or of one of its commands whose name the library's message begins with (or,
// for a conversion, names after "Could not convert: "), and the command it belongs to.
struct Found {
  // Both pointers stay null when no option matches, so callers test option before using it. They
  // point into the app and are valid only as long as it is.
  const CLI::Option* option = nullptr;
  const CLI::App* command = nullptr;
};

// Walks the program and its commands at every depth with a stack. The program itself is taken
// first, so a command's option of the same name can still replace its match.
Found FindOption(const CLI::App& app, std::string_view message) {
  Found best;
  std::size_t bestLength = 0;
  std::vector<const CLI::App*> pending = {&app};
  while (!pending.empty()) {
    const CLI::App* current = pending.back();
    pending.pop_back();
    for (const CLI::Option* option : current->get_options()) {
      const std::string name = option->get_name();
      // The longest name wins; at a tie, a command's own option over the program's.
      if (name.empty() || !message.starts_with(name) || name.size() < bestLength) continue;
      if (name.size() == bestLength && current == &app) continue;
      // The name must end where the message's word ends: "--frame" is a prefix of "--frames: ..."
      // but is followed by "s", so it is refused. A message that is nothing but the name counts as
      // followed by a blank.
      const char next = message.size() > name.size() ? message[name.size()] : ' ';
      if (next != ':' && next != ' ') continue;
      // An option of a command that was not given cannot be the one that failed.
      if (current != &app && current->count() == 0) continue;
      best = {option, current};
      bestLength = name.size();
    }
    // The filter that accepts everything asks for all declared commands; without a filter the
    // library returns only those given on the command line.
    for (const CLI::App* sub : current->get_subcommands([](const CLI::App*) { return true; })) pending.push_back(sub);
  }
  return best;
}

// "publish: " for an option of a command, "" for the program's own.
std::string CommandPrefix(const Found& found, const CLI::App& app) {
  return found.command != nullptr && found.command != &app ? found.command->get_name() + ": " : "";
}

// "--platform NAME" or "SRC": how the option is written.
std::string Written(const CLI::Option& option) {
  // An option with no long or short name is purely positional and is written as its bare name.
  if (option.get_positional() && option.get_lnames().empty() && option.get_snames().empty()) return option.get_name();
  const std::string type = option.get_type_name();
  // A type name is added only when at least one value is expected, so a plain flag or an option
  // with an optional value shows its name alone.
  return option.get_name() + (type.empty() || option.get_expected_min() == 0 ? "" : " " + type);
}

std::string CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  return Alternatives(names);
}

// Works from the library's wording, so each branch has a way out when the wording is not as
// expected: the raw message if no option is found, or the general sentence at the end.
std::string Translate(const CLI::App& app, const CLI::ParseError& error, const ValueWords& words) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (message.starts_with("A subcommand")) return "no command given; the commands are " + CommandNames(app);
    const Found found = FindOption(app, message);
    if (found.option == nullptr) return message;
    std::string description = found.option->get_description();
    // Cuts the description from " (required)" onward, as "missing" already says it. For a command
    // publish, "output folder (required)" on --out DIR becomes "publish: missing --out DIR (output
    // folder)".
    if (const auto at = description.find(" (required)"); at != std::string::npos) description.erase(at);
    return CommandPrefix(found, app) + "missing " + Written(*found.option) +
           (description.empty() ? "" : " (" + description + ")");
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const Found found = FindOption(app, message);
    if (found.option == nullptr) return message;
    return CommandPrefix(found, app) + found.option->get_name() + " needs " + WordsFor(*found.option, words);
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: --base-code = abc"
    constexpr std::string_view kLead = "Could not convert: ";
    std::string_view rest(message);
    // The lead has to go first, since FindOption expects the name at the very start. The view
    // points into message, which lives to the end of the function.
    if (rest.starts_with(kLead)) rest.remove_prefix(kLead.size());
    const Found found = FindOption(app, rest);
    if (found.option == nullptr) return message;
    std::string given;
    // In "--base-code = abc" the separator is at 11, so the value starts at 14. The first " = " is
    // taken, which keeps a value that itself contains one whole.
    if (const auto eq = rest.find(" = "); eq != std::string_view::npos) given = " (got " + std::string(rest.substr(eq + 3)) + ")";
    return CommandPrefix(found, app) + found.option->get_name() + " needs " + WordsFor(*found.option, words) + given;
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // "NAME: what the check said": the checks here speak the programs' words.
    const Found found = FindOption(app, message);
    if (found.option == nullptr) return message;
    // "--platform: must be Android or iOS (got android)" loses the name, the colon and the blanks,
    // and is put together again without the colon.
    std::string_view said = std::string_view(message).substr(found.option->get_name().size());
    if (said.starts_with(':')) said.remove_prefix(1);
    while (said.starts_with(' ')) said.remove_prefix(1);
    // A value check that threw its own complete text (it names the option already).
    if (said.starts_with(found.option->get_name())) return CommandPrefix(found, app) + std::string(said);
    return CommandPrefix(found, app) + found.option->get_name() + " " + std::string(said);
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    // "--tls-cert requires --tls-key"
    const auto at = message.find(" requires ");
    // " requires " is 10 characters long, as is " excludes " below, so at + 10 is the start of the
    // second option's name.
    if (at != std::string::npos)
      return message.substr(0, at) + " needs " + message.substr(at + 10) + " as well";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    const auto at = message.find(" excludes ");
    if (at != std::string::npos) return message.substr(0, at) + " cannot go with " + message.substr(at + 10);
  }
  return "the command line cannot be read (" + message + ")";
}

}  // namespace

const char* ToolVersion() { return HOLDFASTS_VERSION; }

std::string UnknownArguments(const CLI::App& app) {
  // The program's own leftovers and those of the command given; a misspelt flag is named before a
  // stray value (which may be the misspelt flag's value).
  std::vector<std::string> extras = app.remaining();
  // Called without a filter, this gives only the commands that were parsed, and only those
  // directly under the program.
  for (const CLI::App* command : app.get_subcommands())
    for (const std::string& extra : command->remaining()) extras.push_back(extra);
  if (extras.empty()) return {};
  // Whatever starts with a dash counts as a flag here, so a leftover "-5" is also named before a
  // plain word.
  const auto flag = std::find_if(extras.begin(), extras.end(), [](const std::string& e) { return e.starts_with("-"); });
  return "unknown argument \"" + (flag != extras.end() ? *flag : extras.front()) + "\"";
}

// The app has to be the one whose parse threw the error, because both the leftovers and the option
// lookup read its state.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error, const ValueWords& words) {
  const std::string unknown = UnknownArguments(app);
  return unknown.empty() ? Translate(app, error, words) : unknown;
}

// Nothing exits here: the caller has to pass the returned status on.
int ReportUsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nRun '%s --help' to see the flags.\n", program.c_str(), message.c_str(),
               program.c_str());
  return 2;
}

CLI::Validator OneOf(std::initializer_list<std::string_view> choices) {
  // The choices are copied into strings that the check owns, since the validator is used long
  // after the initializer list is gone.
  std::vector<std::string> list(choices.begin(), choices.end());
  // An empty returned string means the value passed. The empty description matters too: the
  // library appends a validator's description to the option's type name, and WordsFor looks that
  // name up exactly.
  return CLI::Validator(
      [list](std::string& value) {
        // The comparison is exact, including case.
        for (const std::string& choice : list)
          if (value == choice) return std::string();
        return "must be " + Alternatives(list) + " (got " + value + ")";
      },
      "", "one of");
}

CLI::Validator ExistingFolder() {
  return CLI::Validator(
      [](std::string& value) {
        // With an error code the test does not throw; a path that is missing or cannot be examined
        // simply counts as no folder.
        std::error_code ec;
        return std::filesystem::is_directory(value, ec) ? std::string() : "must be an existing folder (got " + value + ")";
      },
      "", "existing folder");
}

CLI::Validator ExistingFile() {
  return CLI::Validator(
      [](std::string& value) {
        std::error_code ec;
        return std::filesystem::is_regular_file(value, ec) ? std::string() : "must be an existing file (got " + value + ")";
      },
      "", "existing file");
}

CLI::Validator WholeNumberIn(long long lowest, long long highest) {
  return CLI::Validator(
      [lowest, highest](std::string& value) {
        long long number = 0;
        // from_chars takes a minus sign but no leading blank or plus sign, and reports a number
        // too large for long long as an error.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The end check refuses trailing text: "12x" parses as 12 but stops at the x. Both bounds
        // are allowed values.
        if (ec == std::errc() && end == value.data() + value.size() && number >= lowest && number <= highest)
          return std::string();
        return "must be a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) + " (got " +
               value + ")";
      },
      "", "whole number");
}

}  // namespace holdfasts::cli
