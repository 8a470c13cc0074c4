#pragma once
// An install's identity for staged rollouts and install reports: 128 random bits as 32 lower-case
// hex digits, made once on a device's first run and never derived from anything about the player.
// Its rollout bucket (0..99) is the first 8 hex digits of the SHA-256 of the id, read as a number,
// modulo 100: a release rolled out to N percent reaches the installs whose bucket is below N.

#include <optional>
#include <string>
#include <string_view>

namespace holdfasts::content_format {

class InstallId {
 public:
  // A new id from the kernel's random source; none when it cannot give one (`error` says why).
  static std::optional<std::string> Generate(std::string& error);
  // 32 lower-case hexadecimal digits.
  static bool IsValid(std::string_view id);
  // The id's bucket, 0 to 99.
  static int Bucket(std::string_view id);
  // Whether a release rolled out to `percent` (1..100) reaches the id; every install at 100, and a
  // request without an id only at 100.
  static bool Reaches(std::string_view id, int percent);
};

}  // namespace holdfasts::content_format
