// Writes the starting corpus of every fuzz target into CORPUS_FOLDER/<target>/, made with the
// formats' own writers so that the seeds follow the formats when they change.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_bundle_writer.h"
#include "engine/image/bitmap.h"
#include "framework/content_format/assets_map.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/version_endpoint.h"
#include "framework/content_format/version_record.h"

namespace {

namespace fs = std::filesystem;
namespace cf = holdfasts::content_format;

// Two well-formed digests of 32 lower-case hex digits that the seeds share; no seed's content is
// hashed to get them.
const std::string kDigestA = "856a39d7fac428da5c76d14ae287248d";
const std::string kDigestB = "0cc175b9c0f1b6a831c399e269772661";

// Raised by WriteSeed and AssetBundleSeeds, which carry on after a failed write; main turns a
// count above zero into exit code 1.
int failures = 0;

// Binary mode keeps the "\r\n" and "\n" of the seeds as they stand on any platform, and trunc
// replaces a seed from an earlier run. A plain literal passed as bytes ends at its first NUL, so a
// seed with a NUL inside needs a string_view of explicit length.
void WriteSeed(const fs::path& folder, const std::string& name, std::string_view bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows here too, because the stream stays failed through the write.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    ++failures;
  }
}

// The bundle writers write their own files, so this one does not go through WriteSeed and has to
// create the folder and count failures itself.
void AssetBundleSeeds(const fs::path& folder) {
  fs::create_directories(folder);
  nuvo::Bitmap image(4, 2);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 9);

  nuvo::AssetBundleWriter text("text.assetbundle");
  text.AddTextAsset("Assets/Resources/a.txt", std::string_view("hello"));
  text.AddTextAsset("Assets/Resources/b.bytes", std::string_view(""));

  nuvo::AssetBundleWriter all("all.assetbundle");
  all.AddTextAsset("Assets/Resources/GameScripts/Main.lua.txt", std::string_view("return {}"));
  all.AddTexture("Assets/Resources/UI/Atlas.png", image);
  all.AddSprite("Assets/Resources/UI/Atlas.png", "a0", nuvo::Rect{0, 0, 2, 2});
  // With a0 this covers the 4 by 2 atlas: columns 0 and 1 there, 2 and 3 here.
  all.AddSprite("Assets/Resources/UI/Atlas.png", "a1", nuvo::Rect{2, 0, 2, 2});
  all.AddPrefab("Assets/Resources/UI/P.prefab", R"({"name":"P","children":[]})");
  all.AddMaterial("Assets/Resources/M.mat", nuvo::MaterialDescriptor{"S", {{"_C", nuvo::Color{1, 0, 0, 1}}}, {{"_F", 2}}});
  all.AddShader("Assets/Resources/S.shader", "S");

  nuvo::AssetBundleWriter manifest("AssetBundles");
  // The names match the two bundles above, and the first entry lists the second as its dependency.
  // The hash literal must stay parseable, since the result is dereferenced unchecked.
  manifest.AddManifest({{"all.assetbundle", *nuvo::Hash128::Parse("0123456789abcdef0123456789abcdef"), {"text.assetbundle"}, ""},
                        {"text.assetbundle", {}, {}, "hd"}});

  for (const auto* writer : {&text, &all, &manifest}) {
    std::string error;
    const fs::path file = folder / (writer->BundleName() + ".seed");
    if (!writer->WriteToFile(file, &error)) {
      std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
      ++failures;
    }
  }
}

void SettingsSeeds(const fs::path& folder) {
  WriteSeed(folder, "runner.json",
            R"({"platform": "Android", "network": "carrier", "data": "/var/tmp/holdfasts-data",)"
            R"( "server": "https://update.example", "fps": 30, "patch": true})");
  WriteSeed(folder, "addresses.json",
            R"({"app_url": "https://www.example/share/", "ab_url": "http://cdn.example", "timeout": 2.5,)"
            R"( "answer": "ok:2", "frames": 120, "extra": {"nested": [1, null, "x\u00e4"]}})");
  WriteSeed(folder, "empty.json", "{}");
}

void Md5ListSeeds(const fs::path& folder) {
  const std::vector<cf::Md5Entry> entries{{"AssetBundles", kDigestA, 1},
                                          {"gamescripts.assetbundle", kDigestB, 3},
                                          {"ui/login.assetbundle", kDigestA, 12}};
  WriteSeed(folder, "list.bytes", cf::Md5List::Write(entries));
  // What the lenient rules take and the strict ones do not: a byte-order mark, "\r\n", a signed size,
  // an upper-case digest, a repeated name, an extra field, an empty line.
  WriteSeed(folder, "lenient.bytes",
            "\xEF\xBB\xBF" "a.assetbundle|" + kDigestA + "|+2\r\n\nb|" + std::string(32, 'F') + "|-1|x\na.assetbundle|" +
                kDigestB + "|3\n");
  // A good line comes before the one that climbs out with "..": md5_list_fuzzer traps if a refused
  // lenient reading still holds entries.
  WriteSeed(folder, "refused.bytes", "good|" + kDigestA + "|1\n../escape|" + kDigestB + "|1\n");
}

void VersionRecordSeeds(const fs::path& folder) {
  const cf::VersionRecord record{"1.0.2", "4", "https://www.example/share/", "http://cdn.example",
                                 kDigestA + "!MD5File.bytes"};
  WriteSeed(folder, "version.txt", record.ToJson());
  // Leaves out the addresses and gives base_code as a number, where the full record above has
  // text.
  WriteSeed(folder, "partial.txt", R"({"version":"1.0.3","base_code":7,"extra":[1,{"a":null}]})");
  WriteSeed(folder, "null.txt", "null");
}

// endpoint_answer_fuzzer hands each input to the answer, state and request readers alike, so there
// is a seed in the form of each.
void EndpointAnswerSeeds(const fs::path& folder) {
  const cf::VersionAnswer answer{true, kDigestA + "!version.txt", "http://cdn.example", 3, 2};
  WriteSeed(folder, "answer.json", answer.ToJson());
  WriteSeed(folder, "endpoint.json", cf::VersionEndpoint::RecordInState(std::nullopt, "Android", answer));
  WriteSeed(folder, "request.json", cf::VersionRequest{"version", {"android"}}.ToJson());
  // Valid JSON with awkward values: 4294967296 is 2^32, one more than 32 unsigned bits hold, and
  // 2.0 is a whole number written as a fraction.
  WriteSeed(folder, "odd.json", R"({"version":7,"url":null,"minimumVer":4294967296,"permissionsVer":2.0})");
}

void AssetsMapSeeds(const fs::path& folder) {
  WriteSeed(folder, "AssetsMap.bytes",
            cf::AssetsMap::Write({{"gamescripts.assetbundle", "GameScripts/Lumo/HotfixMain.lua.txt"},
                                  {"ui.assetbundle", "UI/Main Panel.png"},
                                  {"ui/login.assetbundle", "UI/Login/Panel.prefab"}}));
  // In order: a line without a separator, an empty one, one with two separators, and one with
  // nothing on either side.
  WriteSeed(folder, "odd.bytes", "no separator\r\n\na|b|c\r\n|\n");
}

void WebAddressSeeds(const fs::path& folder) {
  WriteSeed(folder, "message.txt", "holdfasts://close?x=1&y=%E4%BD%A0&x=2#top");
  // Broken escapes ("%" before "&", "%zz"), an empty pair, a pair without a name, and no "//"
  // after the scheme.
  WriteSeed(folder, "odd-message.txt", "holdfasts:pay/done?v=100%&w=%zz&&=&flag+x");
  // The folder name is the one web_address_fuzzer allows under the temporary directory. With /tmp
  // as that directory, the two ".." steps lead to /tmp/etc/passwd, outside it.
  WriteSeed(folder, "file.txt", "file:///tmp/holdfasts-web-fuzz/notice/../../etc/passwd?x#y");
  // Here the ".." is percent-encoded, so it shows only once the path is decoded.
  WriteSeed(folder, "file-host.txt", "file://localhost/tmp/holdfasts-web-fuzz/%2e%2e/a.html");
  WriteSeed(folder, "web.txt", "https://example.test/a?b=c");
  WriteSeed(folder, "other.txt", "intent://scan/#Intent;scheme=zxing;end");
}

// http_answer_fuzzer takes its choices from the first byte: an odd value means a HEAD request, and
// the value modulo size + 1 is where the input is split. \x02 therefore means no HEAD and a cut
// after 2 bytes, \x10 a cut after 16.
void HttpAnswerSeeds(const fs::path& folder) {
  WriteSeed(folder, "length.txt", "\x02HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nhello");
  WriteSeed(folder, "chunked.txt",
            "\x10HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3;x=y\r\nabc\r\n0\r\nT: 1\r\n\r\n");
  // The fuzzer's collector traps on a status below 200, so a reader must pass over the 100 and
  // report only the 302. That answer gives no length, so its body lasts until the close.
  WriteSeed(folder, "interim.txt", "\x04HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nbody");
  WriteSeed(folder, "address.txt", "http://[::1]:8080/a/../b?q=1#frag");
}

}  // namespace

// The subfolder names follow the fuzz targets, as web_address does for web_address_fuzzer, so a
// renamed target needs its folder renamed here.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path corpus = argv[1];
  AssetBundleSeeds(corpus / "asset_bundle");
  SettingsSeeds(corpus / "settings");
  Md5ListSeeds(corpus / "md5_list");
  VersionRecordSeeds(corpus / "version_record");
  EndpointAnswerSeeds(corpus / "endpoint_answer");
  AssetsMapSeeds(corpus / "assets_map");
  WebAddressSeeds(corpus / "web_address");
  HttpAnswerSeeds(corpus / "http_answer");
  return failures == 0 ? 0 : 1;
}
