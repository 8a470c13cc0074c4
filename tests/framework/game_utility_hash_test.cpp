#include <gtest/gtest.h>

#include "framework/game_utility.h"
#include "test_helpers.h"

using holdfasts_test::FromHex;
using holdfasts_test::RunCommand;
using holdfasts_test::TempDir;
using holdfasts_test::ToHex;
using holdfasts_test::WriteFile;

namespace {

// RFC 1321, appendix A.5.
const std::vector<std::pair<std::string, std::string>> kMd5Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The digest the openssl command gives for a file.
std::string OpensslMd5(const std::string& path) {
  const std::string out = RunCommand("openssl dgst -md5 -r '" + path + "'");
  return out.substr(0, 32);
}

std::string OpensslEcbBase64(const std::string& keyHex, int bits, const std::string& inputFile) {
  std::string out = RunCommand("openssl enc -aes-" + std::to_string(bits) + "-ecb -K " + keyHex + " -base64 -A -in '" +
                               inputFile + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string AsString(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

}  // namespace

// MD5 of texts and of files matches the RFC 1321 suite.
TEST(GameUtilityHash, Md5TestSuite) {
  TempDir dir;
  for (const auto& [text, digest] : kMd5Suite) {
    EXPECT_EQ(GameUtility::MD5FileByContent(text), digest) << text;
    const std::string f = dir.Path("m.txt");
    WriteFile(f, text);
    EXPECT_EQ(GameUtility::MD5FileByPath(f), digest) << text;
  }
}

// Files larger than the read buffer and non-ASCII texts hash like the openssl command.
TEST(GameUtilityHash, Md5AgainstOpenssl) {
  TempDir dir;
  std::string big;
  big.reserve(3 * (1 << 20) + 17);
  std::uint32_t x = 12345;
  while (big.size() < 3 * (1 << 20) + 17) {
    x = x * 1103515245u + 12345u;
    big += static_cast<char>(x >> 24);
  }
  const std::string bigFile = dir.Path("big.bin");
  WriteFile(bigFile, big);
  EXPECT_EQ(GameUtility::MD5FileByPath(bigFile), OpensslMd5(bigFile));

  const std::string text = "汉字 and ünïcode";
  const std::string textFile = dir.Path("u.txt");
  WriteFile(textFile, text);
  EXPECT_EQ(GameUtility::MD5FileByContent(text), OpensslMd5(textFile));
}

// A file that cannot be read raises an error whose message starts with "md5file() fail, error:".
TEST(GameUtilityHash, Md5Errors) {
  TempDir dir;
  for (const std::string& path : {dir.Path("missing"), dir.Path()}) {
    try {
      GameUtility::MD5FileByPath(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("md5file() fail, error:")) << e.what();
      EXPECT_GT(std::string(e.what()).size(), std::string("md5file() fail, error:").size());
    }
  }
}

// AES-ECB blocks match NIST SP 800-38A F.1 for all three key sizes; PKCS#7 adds one full block.
TEST(GameUtilityHash, AesNistVectors) {
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  struct Vector {
    std::string keyHex;
    std::string cipherHex;
  };
  const std::vector<Vector> vectors = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
       "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
       "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
  };
  TempDir dir;
  const std::string plainFile = dir.Path("plain.bin");
  WriteFile(plainFile, plain);
  for (const Vector& v : vectors) {
    const std::string key = FromHex(v.keyHex);
    const std::string encoded = GameUtility::ConductEncryption(plain, key);
    // Same text as the openssl command (standard Base64 with padding, one line).
    EXPECT_EQ(encoded, OpensslEcbBase64(v.keyHex, static_cast<int>(key.size() * 8), plainFile));
    const std::vector<std::uint8_t> back = GameUtility::ConductDecrypt(encoded, key);
    EXPECT_EQ(AsString(back), plain);
    // Decoding the Base64 by the openssl command gives the NIST blocks followed by the padding block.
    const std::string b64File = dir.Path("c.b64");
    WriteFile(b64File, encoded + "\n");
    const std::string raw = RunCommand("openssl base64 -d -A -in '" + b64File + "'");
    ASSERT_EQ(raw.size(), 80u);
    EXPECT_EQ(ToHex(raw.substr(0, 64)), v.cipherHex);
  }
}

// Texts of every length round-trip through Base64 (all padding cases) and agree with the openssl command.
TEST(GameUtilityHash, CipherRoundTripAndBase64Forms) {
  TempDir dir;
  const std::string key = "0123456789abcdef";
  for (const std::string& text : {std::string(""), std::string("a"), std::string("短文本"), std::string(15, 'x'),
                                  std::string(16, 'y'), std::string(17, 'z'), std::string(1000, 'q')}) {
    const std::string encoded = GameUtility::ConductEncryption(text, key);
    const std::string f = dir.Path("in.txt");
    WriteFile(f, text);
    EXPECT_EQ(encoded, OpensslEcbBase64(ToHex(key), 128, f)) << text;
    EXPECT_EQ(AsString(GameUtility::ConductDecrypt(encoded, key)), text);
    // Line breaks and blanks inside the Base64 text are skipped.
    std::string broken = encoded;
    broken.insert(broken.size() / 2, "\r\n ");
    EXPECT_EQ(AsString(GameUtility::ConductDecrypt(broken, key)), text);
  }
}

// Bad keys, text that is not Base64, and a wrong key or damaged data are reported as errors.
TEST(GameUtilityHash, CipherErrors) {
  const std::string key = "0123456789abcdef";
  const std::string encoded = GameUtility::ConductEncryption("secret text", key);
  for (const std::string& badKey : {std::string(""), std::string(15, 'k'), std::string(17, 'k'), std::string(33, 'k')}) {
    EXPECT_THROW(GameUtility::ConductEncryption("x", badKey), std::runtime_error);
    EXPECT_THROW(GameUtility::ConductDecrypt(encoded, badKey), std::runtime_error);
  }
  // A 16-byte key made of 8 two-byte characters is accepted: the rule counts UTF-8 bytes.
  EXPECT_NO_THROW(GameUtility::ConductEncryption("x", "éééééééé"));
  for (const std::string& notBase64 : {std::string("abc"), std::string("ab=c"), std::string("a!bc"),
                                       std::string("====")}) {
    EXPECT_THROW(GameUtility::ConductDecrypt(notBase64, key), std::runtime_error) << notBase64;
  }
  EXPECT_THROW(GameUtility::ConductDecrypt("", key), std::runtime_error);
  EXPECT_THROW(GameUtility::ConductDecrypt(encoded, "fedcba9876543210"), std::runtime_error);
  std::string damaged = encoded;
  damaged[2] = damaged[2] == 'A' ? 'B' : 'A';
  EXPECT_THROW(GameUtility::ConductDecrypt(damaged, key), std::runtime_error);
}
