#pragma once
// `verify`: checks a bundle folder against its MD5 list: every listed file present with its digest
// and size, each bundle opening under its listed name, and the version record naming the list.

#include <filesystem>
#include <string>
#include <vector>

namespace holdfasts::content {

struct VerifyReport {
  std::size_t checked = 0;              // listed files that passed
  std::vector<std::string> problems;    // each makes the folder fail
  std::vector<std::string> notes;       // worth knowing, not failures (files the list does not name)
  bool Ok() const { return problems.empty(); }
};

class ContentVerifier {
 public:
  // Never throws for bad content: every fault becomes a problem of the report.
  static VerifyReport Verify(const std::filesystem::path& folder);
};

}  // namespace holdfasts::content
