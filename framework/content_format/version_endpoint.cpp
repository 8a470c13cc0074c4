/*
 * Reads and writes the JSON of the version endpoint: requests, answers and the state text with its
 * rollouts. A request body goes through VersionRequest::Parse, which tries the fixed host form
 * first and a streaming reader second. State text goes through ReadStaged, which builds its
 * answers with AnswerIn; ReadState is the same reading with the rollout dropped, and
 * StagedRelease::For then picks the answer for one install. The RecordInState overloads go the
 * other way, the staged one building on the plain one. Request errors come back as text, while
 * errors in the state are thrown.
 */
#include "framework/content_format/version_endpoint.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/json/json.h"
#include "framework/content_format/install_id.h"

namespace holdfasts::content_format {
namespace {

// An absent key gives 0, the field's default. A key that is present must hold an integer: null,
// "3" and 3.0 all throw.
std::int32_t StateInt(const nuvo::OrderedJson& entry, const std::string& platform, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (!it->is_number_integer()) throw std::runtime_error(platform + "." + key + " is not an integer");
  const auto value = it->get<std::int64_t>();
  // The range is checked on the 64-bit value, before the cast: 2147483648 throws here, while the
  // cast alone would make it -2147483648.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error(platform + "." + key + " does not fit a 32-bit integer");
  return static_cast<std::int32_t>(value);
}

std::string StateText(const nuvo::OrderedJson& entry, const std::string& platform, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return {};
  if (!it->is_string()) throw std::runtime_error(platform + "." + key + " is not a string");
  return it->get<std::string>();
}

// `platform` serves only the error messages, so a nested answer can pass a dotted name.
VersionAnswer AnswerIn(const nuvo::OrderedJson& entry, const std::string& platform) {
  VersionAnswer answer;
  // Unlike the other fields, an "ok" of the wrong type does not throw; it leaves the default
  // false.
  if (const auto ok = entry.find("ok"); ok != entry.end() && ok->is_boolean()) answer.ok = ok->get<bool>();
  answer.version = StateText(entry, platform, "version");
  // The loop below drops every trailing slash, so "base//" becomes "base" and "/" becomes empty.
  answer.url = StateText(entry, platform, "url");
  while (!answer.url.empty() && answer.url.back() == '/') answer.url.pop_back();
  answer.minimumVer = StateInt(entry, platform, "minimumVer");
  answer.permissionsVer = StateInt(entry, platform, "permissionsVer");
  answer.signature = StateText(entry, platform, "signature");
  return answer;
}

}  // namespace

// HostsOwnForm matches this output piece by piece. If the field order or the spacing changes here,
// its constants must change too, or requests take the slower parser path.
std::string VersionRequest::ToJson() const {
  nuvo::OrderedJson value = nuvo::Json::ToValue(*this);
  if (args.install.empty()) value["args"].erase("install");
  return nuvo::Json::Dump(value);
}

namespace {

// Reads a version request as the parser meets it, without building the document: the server reads
// one per request, and a document of a few nested objects cost it more than answering. A key given
// twice counts with its last value, as in a parsed document.
class VersionRequestReader : public nlohmann::json_sax<nuvo::OrderedJson> {
 public:
  bool IsObject() const { return object_; }
  const std::optional<std::string>& Cmd() const { return cmd_; }
  bool ArgsIsObject() const { return argsObject_; }
  const std::optional<std::string>& Platform() const { return platform_; }
  const std::optional<std::string>& Install() const { return install_; }

  // Values that are not texts still go through Value, so that they use up the waiting slot: after
  // "cmd":5 the command stays unset.
  bool null() override { return Value(nullptr); }
  bool boolean(bool) override { return Value(nullptr); }
  bool number_integer(number_integer_t) override { return Value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return Value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return Value(nullptr); }
  bool string(string_t& text) override { return Value(&text); }
  bool binary(binary_t&) override { return Value(nullptr); }
  bool start_object(std::size_t) override {
    // The depth is tested before it grows: 0 is the document itself, 1 a member of it. In
    // {"args":{"platform":"a"}} the outer brace sets object_, the inner one argsObject_ and
    // inArgs_, and "platform" then arrives at depth 2.
    if (depth_ == 0) object_ = true;
    if (depth_ == 1 && slot_ == Slot::Args) {
      argsObject_ = true;
      inArgs_ = true;
    }
    slot_ = Slot::None;
    ++depth_;
    return true;
  }
  bool end_object() override {
    // Back at depth 1, a direct member of the document has closed. Without this reset, a
    // "platform" inside a later sibling object would be taken for the one in "args".
    if (--depth_ == 1) inArgs_ = false;
    return true;
  }
  bool start_array(std::size_t) override {
    // The array uses up the slot; otherwise "cmd":["version"] would count as the text "version".
    slot_ = Slot::None;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    slot_ = Slot::None;
    if (depth_ == 1) {
      if (name == "cmd") {
        slot_ = Slot::Cmd;
        // Clearing at the key, not at the value, lets the last one win even when it is no text:
        // {"cmd":"version","cmd":1} ends without a command.
        cmd_.reset();
      } else if (name == "args") {
        slot_ = Slot::Args;
        // A second "args" replaces the first as a whole, so what the first one held is forgotten,
        // even if the second is not an object.
        argsObject_ = false;
        platform_.reset();
        install_.reset();
      }
    } else if (depth_ == 2 && inArgs_) {
      if (name == "platform") {
        slot_ = Slot::Platform;
        platform_.reset();
      } else if (name == "install") {
        slot_ = Slot::Install;
        install_.reset();
      }
    }
    return true;
  }
  // Returning false makes sax_parse return false, so malformed input reaches Parse as a plain
  // failure, not as an exception.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The key whose value comes next; None means that the value is skipped.
  enum class Slot { None, Cmd, Args, Platform, Install };

  // A value that is not a container: kept when it is a text its key waits for.
  bool Value(const std::string* text) {
    // The slot serves one value only, so it is emptied before the value is looked at.
    const Slot slot = std::exchange(slot_, Slot::None);
    if (text == nullptr) return true;
    if (slot == Slot::Cmd) cmd_ = *text;
    if (slot == Slot::Platform) platform_ = *text;
    if (slot == Slot::Install) install_ = *text;
    return true;
  }

  // Number of objects and arrays open at the moment.
  int depth_ = 0;
  bool object_ = false;
  // True while the reader is inside "args", deeper levels included; key() therefore checks for
  // depth 2 as well. argsObject_, in contrast, keeps its value after "args" has closed.
  bool inArgs_ = false;
  Slot slot_ = Slot::None;
  std::optional<std::string> cmd_;
  bool argsObject_ = false;
  std::optional<std::string> platform_;
  std::optional<std::string> install_;
};

// The request exactly as hosts write it (ToJson), with a platform of letters, digits, "_", "-" and "."
// and an install id if any: read without the JSON parser, since it can mean nothing else. Anything
// else (blanks, other key orders, escapes) goes through the parser.
std::optional<VersionRequest> HostsOwnForm(std::string_view body) {
  constexpr std::string_view kHead = R"({"cmd":"version","args":{"platform":")";
  constexpr std::string_view kInstall = R"(","install":")";
  constexpr std::string_view kTail = R"("}})";
  if (!body.starts_with(kHead) || !body.ends_with(kTail)) return std::nullopt;
  // The head's last quote can also be the tail's first, in a body ending in "platform":"}}. The
  // length then wraps to a huge number, substr takes the rest, "}}", and the character check below
  // turns it down.
  body = body.substr(kHead.size(), body.size() - kHead.size() - kTail.size());
  std::string_view platform = body;
  std::string_view install;
  if (const size_t at = body.find(kInstall); at != std::string_view::npos) {
    platform = body.substr(0, at);
    install = body.substr(at + kInstall.size());
    // Not an error yet: the parser path accepts such a request and leaves the id out.
    if (!InstallId::IsValid(install)) return std::nullopt;
  }
  if (platform.empty()) return std::nullopt;
  // With no quote or backslash allowed, the name cannot end its JSON string early or hold an
  // escape, so the raw bytes are the value. A further key, as in android","x":"1, fails on the
  // quote.
  for (const char c : platform) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.';
    if (!plain) return std::nullopt;
  }
  VersionRequest request;
  request.args.platform = platform;
  request.args.install = install;
  return request;
}

}  // namespace

std::optional<VersionRequest> VersionRequest::Parse(std::string_view body, std::string& error) {
  // No result here only means another form; `error` is left alone and the full reading decides.
  if (auto request = HostsOwnForm(body)) return request;
  VersionRequestReader reader;
  if (!nuvo::OrderedJson::sax_parse(body, &reader) || !reader.IsObject()) {
    error = "the request body is not a JSON object";
    return std::nullopt;
  }
  // A missing or non-text "cmd" is an empty optional, which compares unequal to the text and is
  // refused here too.
  if (reader.Cmd() != "version") {
    error = "\"cmd\" must be \"version\"";
    return std::nullopt;
  }
  if (!reader.ArgsIsObject()) {
    error = "\"args\" must be an object";
    return std::nullopt;
  }
  if (!reader.Platform() || reader.Platform()->empty()) {
    error = "\"args.platform\" must be a platform name such as \"android\"";
    return std::nullopt;
  }
  VersionRequest request;
  // The name is kept as sent, capitals included; PlatformKey makes it match the keys of
  // ReadStaged.
  request.args.platform = *reader.Platform();
  if (reader.Install() && InstallId::IsValid(*reader.Install())) request.args.install = *reader.Install();
  return request;
}

std::string VersionAnswer::ToJson() const {
  nuvo::OrderedJson value = nuvo::Json::ToValue(*this);
  if (signature.empty()) value.erase("signature");
  return nuvo::Json::Dump(value);
}

std::optional<VersionAnswer> VersionAnswer::FromJson(std::string_view text) { return nuvo::Json::Read<VersionAnswer>(text); }

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 sequences,
// stay as they are.
std::string VersionEndpoint::PlatformKey(std::string_view platform) {
  std::string key(platform);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// Path starts with "/", so removing the base's slashes leaves exactly one between the two.
std::string VersionEndpoint::Url(std::string_view serverBase) {
  while (!serverBase.empty() && serverBase.back() == '/') serverBase.remove_suffix(1);
  return std::string(serverBase) + std::string(Path);
}

// Returns a reference into this object, which must outlive its use. Without a `previous` there is
// nothing to hold back, so everyone gets `current` whatever the percentage.
const VersionAnswer& StagedRelease::For(std::string_view installId) const {
  if (percent >= 100 || !previous) return current;
  return InstallId::Reaches(installId, percent) ? current : *previous;
}

// Starts from the defaults, 100 percent and no `previous`, and stages only when the version
// differs. With the same version, a changed minimumVer therefore reaches everyone at once, even at
// 20 percent. The caller must pass at least 1, since ReadStaged refuses less.
StagedRelease StagedRelease::RollingOut(const VersionAnswer& release, int percent, const VersionAnswer* servedBefore) {
  StagedRelease staged;
  staged.current = release;
  if (percent < 100 && servedBefore != nullptr && servedBefore->version != release.version) {
    staged.percent = percent;
    staged.previous = *servedBefore;
  }
  return staged;
}

std::map<std::string, VersionAnswer> VersionEndpoint::ReadState(std::string_view text) {
  std::map<std::string, VersionAnswer> answers;
  // Reading through ReadStaged means that a bad "percent" or "previous" throws here as well. The
  // map is a temporary, so its answers can be moved out.
  for (auto& [platform, release] : ReadStaged(text)) answers[platform] = std::move(release.current);
  return answers;
}

std::map<std::string, StagedRelease> VersionEndpoint::ReadStaged(std::string_view text) {
  // The last argument turns parser exceptions off; broken text gives a discarded value, tested
  // next.
  const auto state = nuvo::OrderedJson::parse(text, nullptr, false);
  if (state.is_discarded()) throw std::runtime_error("not valid JSON");
  if (!state.is_object()) throw std::runtime_error("not a JSON object");
  std::map<std::string, StagedRelease> releases;
  for (const auto& [platform, entry] : state.items()) {
    // Other keys may sit beside the platforms' answers; only objects are answers.
    if (!entry.is_object()) continue;
    StagedRelease release;
    release.current = AnswerIn(entry, platform);
    if (entry.contains("percent")) {
      release.percent = StateInt(entry, platform, "percent");
      if (release.percent < 1 || release.percent > 100) throw std::runtime_error(platform + ".percent is not 1 to 100");
    }
    if (const auto previous = entry.find("previous"); previous != entry.end()) {
      if (!previous->is_object()) throw std::runtime_error(platform + ".previous is not an object");
      // The dotted name makes messages such as "Android.previous.url is not a string".
      release.previous = AnswerIn(*previous, platform + ".previous");
    }
    // Messages use the file's spelling, the map the lower-case one. "Android" and "android" in one
    // file share a key, and the one read later wins.
    releases[PlatformKey(platform)] = std::move(release);
  }
  return releases;
}

std::string VersionEndpoint::RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                           const VersionAnswer& answer) {
  nuvo::OrderedJson value = nuvo::OrderedJson::object();
  if (state) {
    std::string error;
    std::optional<nuvo::OrderedJson> parsed = nuvo::Json::Parse(*state, &error);
    if (!parsed || !parsed->is_object()) throw std::runtime_error(error.empty() ? "not an object" : error);
    value = std::move(*parsed);
  }
  // Replaces the platform's whole object, so an earlier "percent" and "previous" disappear; the
  // staged overload relies on this. The key is used as given, not lowered, so callers must keep to
  // the spelling already in the state.
  value[platform] = nuvo::Json::ToValue(answer);
  if (answer.signature.empty()) value[platform].erase("signature");
  return value.dump(2) + "\n";
}

std::string VersionEndpoint::RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                           const StagedRelease& release) {
  nuvo::OrderedJson value = nuvo::OrderedJson::parse(RecordInState(state, platform, release.current));
  // At 100 percent, or without a `previous`, neither key is written, and the text stays as the
  // plain overload made it.
  if (release.percent < 100 && release.previous) {
    value[platform]["percent"] = release.percent;
    value[platform]["previous"] = nuvo::Json::ToValue(*release.previous);
    if (release.previous->signature.empty()) value[platform]["previous"].erase("signature");
  }
  return value.dump(2) + "\n";
}

}  // namespace holdfasts::content_format
