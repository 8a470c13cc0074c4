/*
 * Turns failure records into text: ToString names a kind, and Summary assembles one line from
 * whichever fields of the record are filled.
 */
#include "framework/result.h"

namespace Zel_Framework {

std::string_view ToString(FailureKind kind) {
  switch (kind) {
    case FailureKind::NoNetwork: return "NoNetwork";
    case FailureKind::RequestFailed: return "RequestFailed";
    case FailureKind::Unreadable: return "Unreadable";
    case FailureKind::BuildTooOld: return "BuildTooOld";
    case FailureKind::ListFailed: return "ListFailed";
    case FailureKind::NoRoom: return "NoRoom";
    case FailureKind::StorageFailed: return "StorageFailed";
    case FailureKind::FileFailed: return "FileFailed";
    case FailureKind::UnpackFailed: return "UnpackFailed";
    case FailureKind::BundleUnusable: return "BundleUnusable";
    case FailureKind::NoPreviousVersion: return "NoPreviousVersion";
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets compilers
  // warn about a kind not listed.
  return "Unknown";
}

std::string Failure::Summary() const {
  if (method.empty()) return {};
  std::string text = method + " " + address;
  // A file fetched by a downloader that keeps the answer to itself: what it made of it.
  if (!subject.empty() && status == 0) return text + (error.empty() ? " gave no usable " + subject : ": " + error);
  text += " answered " + (status > 0 ? "HTTP " + std::to_string(status) : std::string("nothing"));
  if (!error.empty()) text += " (" + error + ")";
  std::string said = serverText.substr(0, 200);
  for (char& c : said)
    if (c == '\n' || c == '\r') c = ' ';
  // The server's text is added only from 400 up: a 200 whose body was unusable shows the status
  // and error alone.
  if (status >= 400 && !said.empty()) text += ": " + said;
  return text;
}

}  // namespace Zel_Framework
