#pragma once
// The release history as a person reads it: a header row, then one row a record in aligned
// columns, "*" before what a channel serves now.
//
//     TIME                  ACTION   PLATFORM  CHANNEL  VERSION  VERSION FILE          SIGNED
//   * 2026-01-31T09:12:03Z  publish  Android   default  1.0.1    3f2a…!version.txt     yes

#include <string>
#include <vector>

#include "tools/content/release_manager.h"

namespace holdfasts::content {

class ReleaseTable {
 public:
  // The table with a line feed after each row; "no releases\n" for an empty history.
  static std::string Format(const std::vector<ReleaseListing>& listings);
};

}  // namespace holdfasts::content
