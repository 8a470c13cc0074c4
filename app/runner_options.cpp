/*
 * Turns the command line and an optional JSON settings file into one RunnerOptions, or into a
 * message saying what is wrong. A single flag table drives the command-line parser, the help text
 * and the matching of settings keys to flags, and one function checks values from both sources.
 * Parsing only collects flag and value pairs; the settings file is then loaded into the shared
 * nuvo::Settings object, its types are checked and its values applied, and the pairs are applied
 * last so that they win. The helpers that check settings read that shared object, so they have to
 * run after it has been loaded. Once parsing reports an error the options may be partly filled in.
 */
#include "app/runner_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/headless/answer_policy.h"
#include "cli/cli_conventions.h"
#include "engine/core/application.h"
#include "engine/core/pause_schedule.h"
#include "engine/core/settings.h"

namespace holdfasts {
namespace {

// Every flag takes one value except the switches listed in kSwitches.
struct Flag {
  // Includes the leading dashes; ApplySettings puts them before a settings key to find its flag
  // here.
  const char* name;
  // The placeholder shown in the help text. Null marks a switch, which takes no value on the
  // command line.
  const char* value;
  const char* help;
};

// The order here is the order of the help text. A new flag also needs a branch in Apply, which
// accepts a name it does not know without storing anything, and an entry in kSettingKeys if a
// settings file may set it; otherwise the file's key is reported as unknown.
constexpr Flag kFlags[] = {
    {"--settings", "FILE", "JSON settings file; flags override its values"},
    {"--resources", "DIR", "built-in resources folder (default: resources/ beside the executable)"},
    {"--package", "DIR", "packaged data folder (default: PackagedData/ beside the executable)"},
    {"--data", "DIR", "writable data folder (default: $XDG_DATA_HOME/holdfasts or ~/.local/share/holdfasts)"},
    {"--platform", "NAME", "platform the host reports: Android (default), iOS, or a player name such as LinuxPlayer"},
    {"--network", "wifi|carrier|none", "what network reachability reports (default wifi)"},
    {"--scene", "NAME", "first scene (default: the splash scene)"},
    {"--server", "URL", "update server base address; the version endpoint path is appended"},
    {"--patch", "on|off", "hot update on (default, as shipped) or off"},
    {"--until-scene", "NAME", "exit 0 a few frames after this scene has loaded"},
    {"--frames", "N", "exit 0 after N frames"},
    {"--timeout", "SECONDS", "exit 3 when this much time has passed"},
    {"--fps", "N", "cap the frame rate; 0: uncapped (default: uncapped headless, 60 with --input)"},
    {"--log", "FILE", "write every log line to FILE, one per line, with its kind"},
    {"--ca-file", "FILE", "PEM file of the certificate authorities to trust instead of the system's"},
    {"--answer", "cancel|ok|ok:N|pointer", "answer dialogs without a terminal: cancel (default), ok, ok N times then cancel, or pointer (leave them to the mouse or --input; the default with --window or --input)"},
    {"--pause-frames", "P-R,...", "pause the application at frame P and resume it at frame R (headless stand-in for the background)"},
    {"--screen", "WxH", "screen size in pixels (default 1920x1080); the window's first size with --window"},
    {"--window", nullptr, "show the screens in a desktop window (needs a display); default: headless, off-screen"},
    {"--render", "on|off", "draw the frames (default on); off runs without a renderer: no pixels, no screenshots"},
    {"--screenshot", "FILE", "write the last frame as a PNG file when the run ends"},
    {"--input", "FILE", "pointer script: lines 'FRAME down|move|up X Y' (pixels from the top-left) and 'FRAME key back|CODE'; runs at 60 fps unless --fps"},
    {"--quiet", nullptr, "no log lines on the console"},
    {"--reset-refused", nullptr, "forget the version that failed to start, so the update may install it again"},
    {"--help", nullptr, "show this text (also -h)"},
    {"--version", nullptr, "show the version"},
};

// What a flag's value is, in words, where its placeholder does not say enough (the others are
// said from the placeholder: FILE "a file name", "on|off" "on or off").
const holdfasts::cli::ValueWords kValueWords = {
    {"--frames", "a number of frames"},
    {"--fps", "a number of frames per second"},
    {"--screen", "a size WIDTHxHEIGHT in pixels, such as 1280x720"},
    {"--pause-frames", "frame spans PAUSE-RESUME, such as 30-40,90-95"},
    {"--answer", "cancel, ok, ok:N or pointer"},
    {"--platform", "Android, iOS or a player name such as LinuxPlayer"},
};

// Expects the name with its dashes and compares it exactly. Null is an ordinary result:
// ApplySettings uses it to pass over keys such as "app_url" that have no flag.
const Flag* FindFlag(std::string_view name) {
  for (const Flag& f : kFlags)
    if (name == f.name) return &f;
  return nullptr;
}

// Succeeds only if the whole text is one number of type T. "60" passes, while "60x" stops before
// the end, and an empty text, a leading blank or plus sign and a value too large for T fail as
// well. After a failure `out` may still have changed: "60x" leaves 60 in it.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Checks one value and stores it, for a flag and for a settings key alike, so both obey the same
// limits. A later call for the same flag overwrites the earlier one. On false `error` is set, and
// a numeric field may already hold the refused value, since numbers are parsed straight into `o`
// before their range is tested.
bool Apply(RunnerOptions& o, std::string_view flag, const std::string& value, std::string& error) {
  // Returns false so that a branch can report and leave in one statement. For --frames with -5 the
  // text reads "--frames needs a whole number of frames (got -5)".
  auto bad = [&](const char* what) {
    error = std::string(flag) + " " + what + " (got " + value + ")";
    return false;
  };
  if (flag == "--settings") {
    o.settingsFile = value;
  } else if (flag == "--resources") {
    o.resources = value;
  } else if (flag == "--package") {
    o.package = value;
  } else if (flag == "--data") {
    o.data = value;
  } else if (flag == "--platform") {
    // Parsed only to check the name; the options keep the text, and `p` is dropped.
    nuvo::RuntimePlatform p;
    if (!nuvo::Application::ParsePlatform(value, p)) return bad("must be Android, iOS or a player name such as LinuxPlayer");
    o.platform = value;
  } else if (flag == "--network") {
    if (value != "wifi" && value != "carrier" && value != "none") return bad("must be wifi, carrier or none");
    o.network = value;
  } else if (flag == "--scene") {
    o.scene = value;
  } else if (flag == "--until-scene") {
    o.untilScene = value;
  } else if (flag == "--frames") {
    if (!ParseNumber(value, o.frames) || o.frames < 0) return bad("needs a whole number of frames");
  } else if (flag == "--timeout") {
    if (!ParseNumber(value, o.timeout) || o.timeout < 0) return bad("needs a number of seconds");
  } else if (flag == "--fps") {
    if (!ParseNumber(value, o.fps) || o.fps < 0) return bad("needs a whole number of frames per second");
    // Tells an explicit 0 (uncapped) from no rate at all, which FrameRate could not do from the
    // number alone.
    o.fpsGiven = true;
  } else if (flag == "--log") {
    o.logFile = value;
  } else if (flag == "--server") {
    if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) return bad("needs an http:// or https:// address");
    // Unsigned, because where plain char is signed the bytes of a non-ASCII character would be
    // negative and be refused as control characters.
    for (unsigned char c : value)
      if (c <= ' ' || c == 0x7f) return bad("must not hold a blank or a control character");
    o.server = value;
  } else if (flag == "--patch") {
    // "on"/"off" on the command line; a settings file may say true/false.
    if (value != "on" && value != "off" && value != "true" && value != "false") return bad("must be on or off");
    o.patch = value == "on" || value == "true";
  } else if (flag == "--ca-file") {
    o.caFile = value;
  } else if (flag == "--pause-frames") {
    // The spans serve only as a check here; the text itself is stored. The parser's own reason is
    // passed on in place of the general message.
    std::vector<nuvo::PauseSchedule::Span> spans;
    std::string why;
    if (!nuvo::PauseSchedule::Parse(value, spans, why)) {
      error = "--pause-frames: " + why;
      return false;
    }
    o.pauseFrames = value;
  } else if (flag == "--answer") {
    AnswerPolicy policy;
    // An empty result means the answer was understood. Otherwise the text becomes the whole error,
    // with no flag name put before it.
    if (const std::string why = ParseAnswerPolicy(value, policy); !why.empty()) {
      error = why;
      return false;
    }
    o.answer = value;
  } else if (flag == "--screen") {
    // Splits at the first lower-case x: "1280x720" gives 1280 and 720. "1x2x3" fails because "2x3"
    // is not a number, and "64x" fails because its second half is empty. The missing-x test must
    // come first, since the later conditions use the position. Each side must lie in 1 to 16384.
    const auto x = value.find('x');
    if (x == std::string::npos || !ParseNumber(value.substr(0, x), o.screenWidth) ||
        !ParseNumber(value.substr(x + 1), o.screenHeight) || o.screenWidth < 1 || o.screenHeight < 1 ||
        o.screenWidth > 16384 || o.screenHeight > 16384)
      return bad("needs WIDTHxHEIGHT in pixels, such as 1280x720");
  } else if (flag == "--window") {
    // The command-line switch arrives as "true"; a settings file's boolean arrives as "true" or
    // "false".
    if (value != "on" && value != "off" && value != "true" && value != "false") return bad("must be true or false");
    o.window = value == "on" || value == "true";
  } else if (flag == "--render") {
    if (value != "on" && value != "off" && value != "true" && value != "false") return bad("must be on or off");
    o.render = value == "on" || value == "true";
  } else if (flag == "--screenshot") {
    o.screenshot = value;
  } else if (flag == "--input") {
    o.input = value;
  }
  // Also reached by --quiet and --reset-refused, which have no branch above because
  // ParseRunnerOptions sets them itself.
  return true;
}

// The JSON type each settings key takes. A value of another type stops the run (status 2) naming
// the key and the type, rather than becoming text: {"log": []} would otherwise write a file "[]".
enum class SettingType { Text, TextList, WholeNumber, Number, OnOff, Boolean, Object };

struct SettingKey {
  std::string_view key;
  SettingType type;
};

// Every key the host reads: the flags' names without the dashes, the build addresses and release
// key (the runner's context), the patch download's prefetch, the script limits, the platform
// services' sections (PlatformSettings, which checks their insides).
constexpr SettingKey kSettingKeys[] = {
    {"resources", SettingType::Text},         {"package", SettingType::Text},
    {"data", SettingType::Text},              {"platform", SettingType::Text},
    {"network", SettingType::Text},           {"scene", SettingType::Text},
    {"server", SettingType::Text},            {"patch", SettingType::OnOff},
    {"until-scene", SettingType::Text},       {"frames", SettingType::WholeNumber},
    {"timeout", SettingType::Number},         {"fps", SettingType::WholeNumber},
    {"log", SettingType::Text},               {"ca-file", SettingType::Text},
    {"answer", SettingType::Text},            {"pause-frames", SettingType::Text},
    {"screen", SettingType::Text},            {"window", SettingType::Boolean},
    {"render", SettingType::OnOff},           {"screenshot", SettingType::Text},
    {"input", SettingType::Text},             {"app_url", SettingType::Text},
    {"ab_url", SettingType::Text},            {"release_public_key", SettingType::Text},
    {"prefetch", SettingType::WholeNumber},   {"java_class_path", SettingType::Text},
    {"wechat", SettingType::Object},          {"desktop_kits", SettingType::Object},
    {"location", SettingType::Object},       {"script_time_limit_seconds", SettingType::Number},
    {"script_memory_limit_mb", SettingType::WholeNumber}, {"install_reports", SettingType::Boolean},
    {"release_public_keys", SettingType::TextList},
};

// Strict about whole numbers: 30 is one, 30.0 is not. Number takes both, so a timeout may be
// written either way.
bool HasType(const nlohmann::ordered_json& value, SettingType type) {
  switch (type) {
    case SettingType::Text: return value.is_string();
    case SettingType::TextList:
      // An empty array passes, as there is no element to break the rule.
      return value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_string(); });
    case SettingType::WholeNumber: return value.is_number_integer();
    case SettingType::Number: return value.is_number();
    case SettingType::OnOff: return value.is_string() || value.is_boolean();
    case SettingType::Boolean: return value.is_boolean();
    case SettingType::Object: return value.is_object();
  }
  return false;
}

// Each text completes the phrase "must be ..." in the message WrongTypes builds.
const char* TypeWords(SettingType type) {
  switch (type) {
    case SettingType::Text: return "a text (in double quotes)";
    case SettingType::TextList: return "an array of texts";
    case SettingType::WholeNumber: return "a whole number";
    case SettingType::Number: return "a number";
    case SettingType::OnOff: return "\"on\", \"off\", true or false";
    case SettingType::Boolean: return "true or false";
    case SettingType::Object: return "an object";
  }
  return "";
}

// Whole numbers are tested before numbers because is_number is true for them too; the other way
// round, 5 would be described as just "a number".
const char* ValueWords(const nlohmann::ordered_json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number_integer()) return "a whole number";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a text";
  if (value.is_array()) return "an array";
  return "an object";
}

// The first key whose value has the wrong type, as an error text; empty when every key is right.
std::string WrongTypes(const std::string& file) {
  // A key missing from kSettingKeys matches nothing and passes here; WarnAboutUnknownKeys deals
  // with it. A quoted number does not pass: {"frames": "10"} is reported as "a whole number"
  // expected and "a text" found, although Apply could have read it.
  for (const auto& [key, value] : nuvo::Settings::Get().Values().items())
    for (const SettingKey& k : kSettingKeys)
      if (k.key == key && !HasType(value, k.type))
        return "the settings file " + file + ": \"" + key + "\" must be " + TypeWords(k.type) + ", not " +
               ValueWords(value) + " (see docs/settings.md)";
  return {};
}

// A key nobody reads is most likely a misspelt one: say so, naming the key it probably meant.
void WarnAboutUnknownKeys(const std::string& file) {
  // The views point at string literals in the constant table, so they stay valid for as long as
  // the list is used.
  std::vector<std::string_view> known;
  for (const SettingKey& k : kSettingKeys) known.push_back(k.key);
  // Unknown keys only produce warnings on standard error; the run goes on.
  for (const auto& unknown : nuvo::Settings::Get().UnknownKeys(known)) {
    std::cerr << "holdfasts: warning: the settings file " << file << " has the unknown key \"" << unknown.key << "\"";
    if (!unknown.nearest.empty()) std::cerr << " (did you mean \"" << unknown.nearest << "\"?)";
    std::cerr << "; it is ignored\n";
  }
}

// Settings keys take the flags' names without the dashes and go through the same checks.
bool ApplySettings(RunnerOptions& o, std::string& error) {
  for (const auto& [key, value] : nuvo::Settings::Get().Values().items()) {
    const std::string flag = "--" + key;
    // The "settings" key is passed over as well, so a file cannot replace the file name that the
    // options record.
    const Flag* f = FindFlag(flag);
    // Keys of other parts, and switches other than "window" (true/false in the file), are skipped.
    if (f == nullptr || (f->value == nullptr && flag != "--window") || flag == "--settings") continue;
    // Strings are taken as they are, because dump would keep their quotes. Other values become
    // their JSON text: 30 turns into "30" and true into "true", which are forms Apply accepts.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    if (!Apply(o, flag, text, error)) {
      error = "settings file: " + error;
      return false;
    }
  }
  return true;
}

}  // namespace

// Help takes precedence over version, and both return before a settings file is read. Fields that
// neither source names keep the values the caller passed in.
ParseResult ParseRunnerOptions(int argc, const char* const* argv, RunnerOptions& options, std::string& error) {
  // CLI11 splits the command line ("--flag value", "--flag=value", unknown and missing arguments); the
  // table above says what each flag means, and Apply checks its value as it does a settings key's.
  CLI::App app{"", "holdfasts"};
  // Called without arguments, this removes CLI11's built-in help flag, so that -h and --help can
  // be plain flags below and end in ParseResult::Help rather than in an exception.
  app.set_help_flag();
  // Unknown arguments are kept instead of raising an error, which lets --help and --version answer
  // first; they are refused after those two checks.
  app.allow_extras();
  // Filled by the callbacks during app.parse and applied only after the settings file. Different
  // flags write different fields, so the order of the pairs does not affect the stored values.
  std::vector<std::pair<std::string, std::string>> pairs;
  bool help = false;
  bool version = false;
  for (const Flag& f : kFlags) {
    const std::string name = f.name;
    if (name == "--help") {
      app.add_flag("-h,--help", help);
    } else if (name == "--version") {
      app.add_flag("--version", version);
    } else if (f.value == nullptr) {
      // A switch on the command line; a settings file gives "window" as true or false.
      app.add_flag_callback(name, [&pairs, name] { pairs.emplace_back(name, "true"); });
    } else {
      // `name` is captured by copy because the callback runs after this loop iteration has ended.
      // A repeated flag is no error: "--fps 30 --fps 60" yields 60.
      app.add_option_function<std::string>(name, [&pairs, name](const std::string& v) { pairs.emplace_back(name, v); })
          ->type_name(f.value)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    error = holdfasts::cli::UsageMessage(app, e, kValueWords);
    return ParseResult::Error;
  }
  if (help) return ParseResult::Help;
  if (version) return ParseResult::Version;
  if (const std::string unknown = holdfasts::cli::UnknownArguments(app); !unknown.empty()) {
    error = unknown;
    return ParseResult::Error;
  }
  // The settings file's name is needed before anything else is applied, so it is picked out early.
  // The two switches are set here for good, as Apply ignores them.
  for (const auto& [flag, value] : pairs) {
    if (flag == "--quiet") options.quiet = true;
    if (flag == "--reset-refused") options.resetRefused = true;
    if (flag == "--settings") options.settingsFile = value;
  }
  if (!options.settingsFile.empty()) {
    std::string why;
    if (!nuvo::Settings::Get().LoadFile(options.settingsFile, why)) {
      error = why + "; fix the file or leave out --settings";
      return ParseResult::Error;
    }
    // Has to precede ApplySettings, which turns a value of whatever type into text. It is also the
    // only check here for keys without a flag, such as "app_url".
    if (error = WrongTypes(options.settingsFile); !error.empty()) return ParseResult::Error;
    WarnAboutUnknownKeys(options.settingsFile);
    // A bad value in the file stops the run even when a flag would have replaced it.
    if (!ApplySettings(options, error)) return ParseResult::Error;
  }
  // Runs last so the command line wins: "fps": 30 in the file together with --fps 60 ends as 60.
  for (const auto& [flag, value] : pairs)
    if (!Apply(options, flag, value, error)) return ParseResult::Error;
  return ParseResult::Run;
}

int FrameRate(const RunnerOptions& options) {
  // An explicit 0 is returned as it is, so --fps 0 with --input stays uncapped instead of falling
  // back to the pointer script's rate.
  if (options.fpsGiven) return options.fps;
  return options.input.empty() ? 0 : kPointerScriptFps;
}

std::string RunnerHelpText() {
  std::string text =
      "Usage: holdfasts [FLAGS]\n"
      "Runs the game host: the first scene, the start-up and update, the scripts, drawn headless\n"
      "off-screen (or in a window with --window).\n\n"
      "Flags:\n";
  for (const Flag& f : kFlags) {
    std::string left = std::string("  ") + f.name + (f.value ? std::string(" ") + f.value : "");
    // A flag too wide for the column has its description on the next line, never run into it.
    if (left.size() + 2 > holdfasts::cli::kHelpColumn) left += "\n";
    // Start of the line the description will stand on: 0 normally, or just past the line break
    // added for a wide flag. Measuring from there puts the descriptions in the same column in both
    // cases.
    const std::size_t lineStart = left.rfind('\n') == std::string::npos ? 0 : left.rfind('\n') + 1;
    // Pads and never cuts: the width test above leaves at least two blanks after a flag that
    // shares its line, and after a line break the whole column is filled with blanks.
    left.resize(lineStart + holdfasts::cli::kHelpColumn, ' ');
    text += left + f.help + "\n";
  }
  text +=
      "\nExit status: 0 when the run ends normally (at --until-scene, after --frames, or when the game quits\n"
      "by itself), 1 when the first scene cannot be loaded (or the --screenshot cannot be written),\n"
      "2 for bad flags or settings, 3 on --timeout,\n"
      "4 when the start-up ended at one of its dialogs (quit there, or the build is too old), 5 when it\n"
      "failed without a dialog (a bundle that cannot be loaded nor fetched again, an entry module that\n"
      "fails to start) or --package or --data is unusable. With 4 and 5 one line on standard error says\n"
      "where the start-up stopped and why (the dialog, the address and HTTP status, the server's text).\n"
      "The settings file is one JSON object; its keys are the flags' names without the dashes\n"
      "(\"data\", \"platform\", ...) and the keys described in docs/settings.md.\n";
  return text;
}

}  // namespace holdfasts
