/*
 * Checks the addresses and file names in an endpoint answer or a version record before they are
 * used. AnswerProblem and RecordProblem pass the fields to AddressProblem and FileNameProblem and
 * stop at the first failure; an empty result means that none was found. The address a text came
 * from decides, through IsHttps, whether plain http is accepted inside it.
 */
#include "framework/content_format/remote_checks.h"

namespace holdfasts::content_format {
namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string FieldProblem(std::string_view field, std::string_view value, std::string_view why) {
  return std::string(field) + " \"" + std::string(value) + "\": " + std::string(why);
}

}  // namespace

bool RemoteChecks::IsHttps(std::string_view url) { return StartsWithNoCase(url, "https://"); }

bool RemoteChecks::HasControlCharacter(std::string_view text) {
  // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
  // character without the cast.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The views returned point at string literals, so they stay valid after the call.
std::string_view RemoteChecks::AddressProblem(std::string_view url, bool httpsOnly) {
  std::size_t schemeEnd = 0;
  if (IsHttps(url)) {
    schemeEnd = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    if (httpsOnly) return "not an https address, though the answer naming it came over https";
    schemeEnd = 7;
  } else {
    return "not an http or https address";
  }
  if (HasControlCharacter(url)) return "control character in the address";
  if (url.find(' ') != std::string_view::npos) return "blank in the address";
  const std::string_view rest = url.substr(schemeEnd);
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return "no host in the address";
  return {};
}

std::string_view RemoteChecks::FileNameProblem(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.find('/') != std::string_view::npos) return "\"/\" in a file name";
  if (name.find('\\') != std::string_view::npos) return "backslash in a file name";
  // Two dots are refused anywhere, so "a..b" fails too.
  if (name.find("..") != std::string_view::npos) return "\"..\" in a file name";
  if (HasControlCharacter(name)) return "control character in a file name";
  if (name.size() > MaxFileNameBytes) return "file name longer than 255 bytes";
  return {};
}

std::string RemoteChecks::AnswerProblem(const VersionAnswer& answer, std::string_view endpointUrl) {
  // An http `url` is accepted from an http endpoint but refused from an https one.
  if (const std::string_view why = AddressProblem(answer.url, IsHttps(endpointUrl)); !why.empty())
    return FieldProblem("url", answer.url, why);
  if (const std::string_view why = FileNameProblem(answer.version); !why.empty())
    return FieldProblem("version", answer.version, why);
  return {};
}

std::string RemoteChecks::RecordProblem(const VersionRecord& record, std::string_view recordUrl) {
  const bool httpsOnly = IsHttps(recordUrl);
  if (const std::string_view why = AddressProblem(record.ab_url, httpsOnly); !why.empty())
    return FieldProblem("ab_url", record.ab_url, why);
  // No download page is a record's own choice; a page it names is opened in the browser.
  if (!record.app_url.empty())
    if (const std::string_view why = AddressProblem(record.app_url, httpsOnly); !why.empty())
      return FieldProblem("app_url", record.app_url, why);
  if (const std::string_view why = FileNameProblem(record.md5file); !why.empty())
    return FieldProblem("md5file", record.md5file, why);
  // An empty `deltas` means the record names no such file, so only a given name is checked.
  if (!record.deltas.empty())
    if (const std::string_view why = FileNameProblem(record.deltas); !why.empty())
      return FieldProblem("deltas", record.deltas, why);
  return {};
}

}  // namespace holdfasts::content_format
