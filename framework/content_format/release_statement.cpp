/*
 * Builds, stores, reads and checks signed release statements. Make fills the fields, signs the
 * text of Canonical() and keeps the signature; ToText and Parse carry the result as JSON.
 * VerifiedBy rebuilds Canonical() from the fields, so the JSON's spacing and field order do not
 * affect the signature. Parse checks form only: a caller still has to ask VerifiedBy and
 * ExpiredAt.
 */
#include "framework/content_format/release_statement.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <ctime>

#include "engine/io/crypto_functions.h"
#include "engine/json/json.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/release_signature.h"
#include "framework/content_format/utc_time.h"

namespace holdfasts::content_format {
namespace {

// Upper-case digits are refused, which fits KeyId's lower-case output and lets ids be compared as
// text.
bool IsHex(std::string_view text, std::size_t size) {
  if (text.size() != size) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ": fixed width, so times of this form compare as texts.
bool IsUtcTime(std::string_view text) {
  // The length test comes first, so the fixed positions read below exist.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != 'Z')
    return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

std::string ReleaseStatement::Canonical() const {
  // Signer and verifier must produce these bytes identically, so changing the order, a label or a
  // line end invalidates existing signatures. The fields of a parsed statement cannot contain a
  // newline, so each fills exactly one line.
  return "holdfasts release statement\n" + key + "\n" + digest + "\n" + channel + "\n" + std::to_string(sequence) + "\n" +
         expires + "\n" + (rollback ? "rollback" : "release") + "\n";
}

std::string ReleaseStatement::ToText() const {
  nuvo::OrderedJson value = nuvo::OrderedJson::object();
  value["key"] = key;
  value["digest"] = digest;
  value["channel"] = channel;
  value["sequence"] = sequence;
  value["expires"] = expires;
  value["rollback"] = rollback;
  value["signature"] = signature;
  return nuvo::Json::Dump(value) + "\n";
}

std::optional<ReleaseStatement> ReleaseStatement::Parse(std::string_view text, std::string& error) {
  // The last argument turns exceptions off; malformed JSON comes back as a discarded value
  // instead.
  const auto value = nuvo::OrderedJson::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    error = "not a release statement (a JSON object)";
    return std::nullopt;
  }
  ReleaseStatement s;
  const auto textField = [&](const char* key, std::string& out) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  const auto sequence = value.find("sequence");
  const auto rollback = value.find("rollback");
  // The end() tests stand before the type tests because a missing field's iterator must not be
  // dereferenced. A sequence written as "3" or 3.0 is refused, as it is not a JSON integer.
  if (!textField("key", s.key) || !textField("digest", s.digest) || !textField("channel", s.channel) ||
      !textField("expires", s.expires) || !textField("signature", s.signature) || sequence == value.end() ||
      !sequence->is_number_integer() || rollback == value.end() || !rollback->is_boolean()) {
    error = "a release statement needs key, digest, channel, sequence, expires, rollback and signature";
    return std::nullopt;
  }
  s.sequence = sequence->get<std::int64_t>();
  s.rollback = rollback->get<bool>();
  // The signature's form is not examined here; a malformed one makes VerifiedBy return false.
  if (!IsHex(s.key, 16) || !IsHex(s.digest, 32) || !ReleaseChannel::IsValidName(s.channel) || s.sequence < 1 ||
      !IsUtcTime(s.expires)) {
    error = "a field of the release statement is malformed";
    return std::nullopt;
  }
  return s;
}

std::optional<ReleaseStatement> ReleaseStatement::Make(std::string_view privatePem, std::string digest,
                                                       std::string channel, std::int64_t sequence, std::string expires,
                                                       bool rollback, std::string& error) {
  const std::optional<std::string> publicKey = ReleaseSignature::PublicKeyOf(privatePem, error);
  if (!publicKey) return std::nullopt;
  ReleaseStatement s;
  // The id is derived from the signing key itself, so it always names the key that made the
  // signature.
  s.key = KeyId(*publicKey);
  s.digest = std::move(digest);
  s.channel = std::move(channel);
  s.sequence = sequence;
  s.expires = std::move(expires);
  s.rollback = rollback;
  // Every field that Canonical() reads must be set by now; changing one afterwards would break the
  // signature.
  std::optional<std::string> signature = ReleaseSignature::Sign(privatePem, s.Canonical(), error);
  if (!signature) return std::nullopt;
  while (!signature->empty() && signature->back() == '\n') signature->pop_back();
  // Sign ends its text with a newline, removed above so that the field holds only Base64.
  s.signature = std::move(*signature);
  return s;
}

std::string ReleaseStatement::KeyId(std::string_view publicKey) {
  std::string trimmed(publicKey);
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ' || trimmed.back() == '\r')) trimmed.pop_back();
  if (!ReleaseSignature::IsPublicKey(trimmed)) return {};
  // A key of 44 characters decodes to 33 bytes, the last of them padding, so 48 is room enough and
  // only the first 32 are hashed.
  unsigned char raw[48];
  const int n = nuvo::Crypto().EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(trimmed.data()), static_cast<int>(trimmed.size()));
  if (n < 32) return {};
  unsigned char digest[SHA256_DIGEST_LENGTH];
  nuvo::Crypto().SHA256(raw, 32, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Eight bytes become the 16 digits Parse requires of `key`; a byte 0xa7 gives "a", then "7".
  for (int i = 0; i < 8; ++i) {
    id += kHex[digest[i] >> 4];
    id += kHex[digest[i] & 15];
  }
  return id;
}

std::string ReleaseStatement::FileName(std::string_view versionFile) const {
  // For "v12.json", channel "beta" and sequence 3 this gives "v12.json.beta.3.sig".
  return std::string(versionFile) + "." + channel + "." + std::to_string(sequence) + std::string(ReleaseSignature::FileSuffix);
}

bool ReleaseStatement::VerifiedBy(std::string_view publicKey) const {
  // A malformed public key has the id "", which cannot equal a parsed statement's 16-digit key.
  return KeyId(publicKey) == key && ReleaseSignature::Verify(publicKey, Canonical(), signature);
}

// The fixed width makes text order time order. A statement is still valid in the very second it
// names and expired one second later.
bool ReleaseStatement::ExpiredAt(std::string_view now) const { return !IsUtcTime(expires) || expires < now; }

// The cast comes before the multiplication, so the product is computed in time_t rather than int.
std::string ReleaseStatement::ExpiresIn(int days) { return UtcTime::Text(std::time(nullptr) + static_cast<std::time_t>(days) * 86400); }

std::string ReleaseStatement::Now() { return UtcTime::Now(); }

}  // namespace holdfasts::content_format
