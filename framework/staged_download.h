#pragma once
// One file of a patch downloaded into the staging folder under its digest, checked while it streams:
// done only when the whole file is there and its MD5 is the listed one. A transfer that was cut off
// leaves its bytes for the next attempt, which continues them with a range request (the CDN names are
// content-addressed, so the name is the validator); wrong bytes are removed.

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
  std::uint64_t maxBytes = 0;
};

class StagedDownload final : public nuvo::AsyncOperation {
 public:
  using Callback = std::function<void(StagedDownload&)>;

  // Starts at once (a staged file already whole is confirmed by the server's 416 and its digest).
  static std::shared_ptr<StagedDownload> Start(StagedFile file);

  bool IsDone() const override { return done_; }
  float Progress() const override;

  const StagedFile& File() const { return file_; }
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
  explicit StagedDownload(StagedFile file) : file_(std::move(file)) {}
  void Finish(nuvo::HttpRequest& request);

  StagedFile file_;
  std::shared_ptr<nuvo::HttpRequest> request_;
  bool done_ = false;
  bool verified_ = false;
  long status_ = 0;
  nuvo::StorageFault fault_ = nuvo::StorageFault::None;
  std::string error_;
  std::vector<Callback> onCompleted_;
};

}  // namespace Zel_Framework
