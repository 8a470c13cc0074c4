#pragma once
// One file of a patch downloaded into the staging folder under its digest, checked while it streams:
// done only when the whole file is there and its MD5 is the listed one. A transfer that was cut off
// leaves its bytes for the next attempt, which continues them with a range request (the CDN names are
// content-addressed, so the name is the validator); wrong bytes are removed.
//
// The same bytes may come smaller: as a delta from the installed file, or as the file's zstd frame.
// Those are downloaded beside the staged file ("<digest>.zpatch", "<digest>.zst", continued by range
// in the same way; up to 1 MiB into memory instead) and decoded into it once whole (ZstdFileDecoder),
// the decoded bytes checked against the listed digest. A delta that cannot be had or does not give the listed bytes falls back to the
// compressed file, and that (404, or bytes that do not decode to the listed ones) to the plain file,
// each with an information line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/io/storage.h"
#include "engine/net/http_request.h"

namespace Zel_Framework {

// What to fetch and where it is staged.
struct StagedFile {
  std::string url;
  std::filesystem::path staged;  // in the staging folder, named by the digest
  std::string md5;
  // The body cap (0: none): the listed size plus a margin, so an endless answer cannot fill the disk.
  // It caps a compressed file, and what it or a delta decodes to, in the same way.
  std::uint64_t maxBytes = 0;
  // Smaller sources of the same bytes, tried first (PatchSources fills them in):
  std::string compressedUrl;             // the zstd frame of the file; empty: none
  std::string deltaUrl;                  // a delta that turns `deltaReference` into the file; empty: none
  std::filesystem::path deltaReference;  // the installed file the delta was made from
  std::uint64_t deltaBytes = 0;          // the delta's size from the deltas list
};

class StagedDownload final : public nuvo::AsyncOperation, public std::enable_shared_from_this<StagedDownload> {
 public:
  using Callback = std::function<void(StagedDownload&)>;

  // Starts at once (a staged file already whole is confirmed by the server's 416 and its digest).
  static std::shared_ptr<StagedDownload> Start(StagedFile file);

  bool IsDone() const override { return done_; }
  float Progress() const override;

  const StagedFile& File() const { return file_; }
  // The address the bytes came from, or were last tried from (the plain, compressed or delta file).
  const std::string& SourceUrl() const { return sourceUrl_; }
  // Done, with the whole file staged under its digest.
  bool Verified() const { return verified_; }
  // What failed, for the log ("HTTP 404 Not Found", "digest ... differs from ...").
  const std::string& Error() const { return error_; }
  long StatusCode() const { return status_; }
  // A write the disk refused (full, not writable): the player's storage, not the network.
  nuvo::StorageFault WriteFault() const { return fault_; }

  // Runs once when done (at once when already done); several callbacks run in the order they were given.
  void OnCompleted(Callback callback);

 private:
  enum class Source { Delta, Compressed, Plain };

  explicit StagedDownload(StagedFile file) : file_(std::move(file)) {}
  // Starts the transfer from `source`, or from the next one it falls back to when it has none.
  void Begin(Source source);
  void Finish(nuvo::HttpRequest& request);
  void FinishPlain(nuvo::HttpRequest& request);
  // A delta or compressed file arrived whole (or failed); true when the download is done.
  bool FinishEncoded(nuvo::HttpRequest& request);
  void FallBack(const std::string& why);
  void Complete();
  std::filesystem::path EncodedPath() const;

  // Compressed files and deltas up to this size are downloaded into memory, not beside the staged file.
  static constexpr std::uint64_t kEncodedInMemory = 1024 * 1024;

  StagedFile file_;
  Source source_ = Source::Plain;
  bool encodedInMemory_ = false;
  std::string sourceUrl_;
  std::shared_ptr<nuvo::HttpRequest> request_;
  bool done_ = false;
  bool verified_ = false;
  long status_ = 0;
  nuvo::StorageFault fault_ = nuvo::StorageFault::None;
  std::string error_;
  std::vector<Callback> onCompleted_;
};

}  // namespace Zel_Framework
