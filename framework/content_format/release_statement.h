#pragma once
// A signed release statement: what the release team vouches for when a host installs a version
// file — its digest, the channel it is released on, the channel's release number (`sequence`, one
// more than the channel's last signed release) and the time it stops being valid. A host keeps the
// highest sequence it installed per channel, so an old statement served again (a replayed release)
// is refused, as is one past its `expires`. A rollback is a new statement, with a new sequence, for an
// older version file (`rollback` true). The key id (first 8 bytes of the SHA-256 of the raw public
// key, in hex) lets a host that knows two keys (while a team rotates them) pick the right one.
//
// The file is JSON: {"key":"<16 hex>","digest":"<md5 hex>","channel":"default","sequence":3,
// "expires":"2027-01-24T09:00:00Z","rollback":false,"signature":"<Base64>"}; the signature covers
// Canonical(): the six fields one a line, in that order, under the line "holdfasts release statement".
// It lies on the CDN beside the version file as "<version file>.<channel>.<sequence>.sig" and the
// endpoint's answer names it ("signature"), so every statement has a name of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace holdfasts::content_format {

struct ReleaseStatement {
  std::string key;       // the signing key's id
  std::string digest;    // the MD5 of the version file's bytes, lower-case hex
  std::string channel;   // "default" or a channel name
  std::int64_t sequence = 0;
  std::string expires;   // UTC, "2027-01-24T09:00:00Z"
  bool rollback = false;
  std::string signature;

  std::string Canonical() const;
  std::string ToText() const;
  // None, with `error` saying what is wrong, for a text that is not such a statement.
  static std::optional<ReleaseStatement> Parse(std::string_view text, std::string& error);

  // A signed statement; none (with `error`) when `privatePem` is no signing key.
  static std::optional<ReleaseStatement> Make(std::string_view privatePem, std::string digest, std::string channel,
                                              std::int64_t sequence, std::string expires, bool rollback,
                                              std::string& error);
  // The id of a public key (Base64, as keygen writes it); "" for a malformed key.
  static std::string KeyId(std::string_view publicKey);
  // The statement's file name beside `versionFile`.
  std::string FileName(std::string_view versionFile) const;

  // Whether the signature verifies with `publicKey`.
  bool VerifiedBy(std::string_view publicKey) const;
  // Whether `expires` lies before `now` (UTC text of the same form; a malformed time counts as expired).
  bool ExpiredAt(std::string_view now) const;
  // The UTC time `days` days from now, in the statement's form.
  static std::string ExpiresIn(int days);
  static std::string Now();
};

}  // namespace holdfasts::content_format
