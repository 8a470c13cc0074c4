#pragma once
// The HTTP facility, pumped once per frame (FramePhase::Network), never blocking. Plain http:// goes
// through a small HTTP/1.1 client of our own (PlainHttpTransfer) unless proxy settings are in the
// environment; https and everything else through one libcurl multi handle, loaded on first use.
//
//   auto request = nuvo::Http::Get("https://cdn.example/AssetBundles/Android/x!version.txt");
//   co_await request;                       // in a step routine
//   if (request->IsNetworkError() || request->StatusCode() != 200) { ... request->Error() ... }
//   use(request->Text());
//
// or with a callback: request->OnCompleted([](nuvo::HttpRequest& r) { ... }); keep `request` alive
// until then: dropping it aborts the transfer. A location without a scheme (or with file://) reads a
// local file instead, completing on a later frame with the same result interface.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/http_options.h"
#include "engine/net/http_request.h"

namespace nuvo {

class Http {
 public:
  // GET; the body is kept in memory (Text() / Bytes()).
  static std::shared_ptr<HttpRequest> Get(std::string url, HttpOptions options = {});
  // GET streamed to `target` through a temporary file beside it (nuvo::AtomicFile), flushed and
  // renamed into place only when the transfer succeeded with a status of options.commitStatuses
  // (any 2xx when empty); otherwise an earlier file at `target` stays untouched. The body's MD5 is
  // computed as it streams (BodyMd5()). Missing folders of `target` are created. Memory use does not
  // grow with the file's size.
  static std::shared_ptr<HttpRequest> GetFile(std::string url, std::filesystem::path target, HttpOptions options = {});
  // GET that continues the file at `target` itself: when it holds N bytes the request asks for
  // "Range: bytes=N-"; a 206 answer that continues at N is appended, a 200 answer starts the file
  // over, and any other answer leaves it as it was (416, for one, when it is already whole). A broken
  // transfer keeps what arrived, for the next attempt. BodyMd5() covers the whole file, the kept
  // bytes included. The file is not flushed to disk: the caller makes it durable when it commits.
  static std::shared_ptr<HttpRequest> ResumeFile(std::string url, std::filesystem::path target, HttpOptions options = {});
  // GET of an asset bundle's bytes (TakeBody() hands them to the bundle loader).
  static std::shared_ptr<HttpRequest> GetBundle(std::string url, HttpOptions options = {});
  // POST of a raw body. Without a Content-Type header in `options` it goes as application/octet-stream.
  static std::shared_ptr<HttpRequest> Post(std::string url, std::string body, HttpOptions options = {});

  // Advances every transfer without waiting and runs the callbacks of those that finished.
  // The frame loop calls it once per frame; tests may call it directly.
  static void Pump();
  // Pumps the transfers and file locations (not refused requests, which end on a later frame): the
  // frame loop's extra pumps within a frame, so that a completion is seen in the frame it arrives. When none
  // finished at once, waits up to `maxWait` for network activity and pumps again. Returns how many
  // requests finished.
  static std::size_t PumpTransfers(std::chrono::microseconds maxWait);
  // Moves the transfers along (reads, writes) for up to `maxWait` without finishing any: no callback
  // runs, the next pump reports what ended. False when nothing runs. A capped frame's idle end.
  static bool Advance(std::chrono::microseconds maxWait);
  // Pumps, and when nothing finished, waits up to `maxWait` for network activity and pumps again.
  // Returns true when some request finished. For tests, tools and benchmarks without a frame loop.
  static bool Poll(std::chrono::milliseconds maxWait);
  // Polls until `request` is done or `timeout` passes; returns IsDone().
  static bool WaitFor(const HttpRequest& request, std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // Opens what requests to `url` will need on a thread of its own and returns at once: libcrypto for
  // the digests, and libcurl with the libraries under it when libcurl is to serve them (ClientFor). A
  // run that is about to go on the network (a start that checks for an update) calls it early, so
  // that the loading overlaps the rest of its start instead of delaying the first request.
  static void PrepareInBackground(const std::string& url);

  // PEM file of the certificate authorities to trust instead of the system's (tests use their own CA).
  // Empty: the system's store. Certificates and host names are always verified. A view onto the installed
  // host context's `http.caFile`.
  static void SetCaFile(std::filesystem::path path);
  static const std::filesystem::path& CaFile();

  static void SetDefaultTimeouts(const HttpTimeouts& timeouts);
  static const HttpTimeouts& DefaultTimeouts();

  // Requests started and not yet finished.
  static std::size_t ActiveCount();
  // Network transfers (of either client) are running.
  static bool NetworkTransfersRunning();
  // File locations made and not yet read.
  static bool FileReadsWaiting();

 private:
  friend class HttpRequest;
  static std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
  // The one place that decides which client serves a network request: our own for plain http://
  // addresses it can read, when no proxy setting is in the environment (libcurl honours those);
  // libcurl for everything else.
  static bool OwnClientServes(const std::string& url);
  static void StartPlain(HttpRequest& request);
  // Starts libcurl's transfer of the request, or, after our own client's redirect to an address it
  // does not take, of `continuation` with the redirects left. False (the request refused, with the
  // reason) when libcurl cannot be loaded.
  static bool StartCurl(HttpRequest& request, const std::string* continuation = nullptr, long redirectsLeft = -1,
                        bool asGet = false);
  // Steps our own client's transfers; those that ended go to `finished` (or on to libcurl).
  static void StepPlainTransfers(std::vector<std::shared_ptr<HttpRequest>>* finished);
  // Waits up to `maxWait` for activity on any transfer's socket, of either client.
  static void WaitForActivity(std::chrono::milliseconds maxWait);
  // Takes a running transfer out of its client (the request finished, was aborted or dropped).
  static void Detach(HttpRequest& request);
  // libcurl's body and header callbacks; `user` is the HttpRequest.
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* user);
  // Reads the finished transfers (without running callbacks) into `finished`.
  static void ReadFinishedTransfers(std::vector<std::shared_ptr<HttpRequest>>& finished);
  // Runs the completion callbacks of finished requests; a failing callback is logged, the others run.
  static void RunCallbacks(const std::vector<std::shared_ptr<HttpRequest>>& finished);
  // Reads the file locations (and, with `refusalsToo`, ends the refused requests) that are due.
  static void RunDueLocal(std::vector<std::shared_ptr<HttpRequest>>& finished, bool refusalsToo);
  // Reads the finished transfers and the due file locations and runs their callbacks; the number that finished.
  static std::size_t CollectTransfers();
};

}  // namespace nuvo
