/*
 * Downloads a remote MD5 list, checks it and reports which entries differ from the local list.
 * Start launches the download, whose callback leads through OnDownloaded and Compare to Complete,
 * the one place that calls the caller back. The static remoteMD5FileName outlives the instance, so
 * that WriteLocalMD5File can turn the list into the local one. That call belongs after the patch:
 * once the lists are swapped, a comparison no longer shows what was still to be downloaded.
 */
#include "framework/download_md5_file.h"

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/safe_path.h"
#include "framework/asset_bundle_utility.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/remote_checks.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/www_manager.h"

namespace Zel_Framework {
namespace {

using holdfasts::content_format::CdnAddress;
using holdfasts::content_format::Md5List;
using holdfasts::content_format::Md5ListMode;
using holdfasts::content_format::Md5ListProblem;

std::string LogLine(const Md5ListProblem& problem) {
  switch (problem.kind) {
    case Md5ListProblem::Kind::TooFewFields:
      return "md5file item length < 3 :" + problem.text;
    case Md5ListProblem::Kind::UnsafeName:
      return "md5file item name is not a safe relative path (" + problem.detail + "), the list is refused :" +
             nuvo::Log::Body(problem.text);
    case Md5ListProblem::Kind::BadSize:
      return "md5file item size is not an integer :" + problem.text;
    case Md5ListProblem::Kind::Empty:
      return "md5 file empty!";
    case Md5ListProblem::Kind::BadDigest:
    case Md5ListProblem::Kind::Repeated:
      break;  // not problems by the lenient rules
  }
  return problem.Describe();
}

const DownloadMd5File::Callback& NoCallback() {
  static const DownloadMd5File::Callback callback = [](DownloadStatus, std::optional<std::vector<MD5Data>>) {};
  return callback;
}

}  // namespace

DownloadMd5File::DownloadMd5File(std::string url, std::string md5FileName, Callback onCompleted)
    : url(std::move(url)), fileName(std::move(md5FileName)), onCompleted(onCompleted ? std::move(onCompleted) : NoCallback()) {}

std::shared_ptr<DownloadMd5File> DownloadMd5File::Start(std::string url, std::string md5FileName,
                                                        Callback onCompleted) {
  // The constructor is private, which rules out make_shared. The name is copied, not moved,
  // because it is still needed below.
  std::shared_ptr<DownloadMd5File> download(new DownloadMd5File(std::move(url), md5FileName, std::move(onCompleted)));
  WWWManager* manager = WWWManager::Instance();
  // The name comes from the downloaded version record and becomes a path: it must stay in the folder.
  if (const std::string_view problem = nuvo::SafePath::Problem(md5FileName); !problem.empty()) {
    nuvo::Log::Error("MD5 list name is not a safe relative path (" + std::string(problem) + "): " + md5FileName);
    // Put off to the next frame, so that the caller has the returned pointer before its callback
    // runs. The lambda's copy keeps the instance alive until then.
    manager->CallNextFrame([download] { download->Complete(DownloadStatus::Failed, std::nullopt); });
    return download;
  }
  // A remote list named like the local one would overwrite it before the two are compared (and the
  // comparison would find nothing to download): it is kept under another name until the patch ends.
  if (md5FileName == GameConfig::MD5FileName) md5FileName += ".remote";
  // Both names are set before the download starts, because OnDownloaded finds its file through the
  // first and WriteLocalMD5File through the second. A name refused above leaves remoteMD5FileName
  // as it was.
  download->fileName = md5FileName;
  remoteMD5FileName = md5FileName;
  const std::string filePath = GameConfig::AssetBundlesFolderName + "/" + md5FileName;
  nuvo::Log::Info("filePath = " + filePath);
  nuvo::Log::Info(download->url);
  // The callback's copy of the pointer keeps the instance alive even if the caller drops the
  // returned one.
  manager->BackgroupDownload(
      download->url, filePath, [download](DownloadStatus status) { download->OnDownloaded(status); }, 0,
      holdfasts::content_format::RemoteChecks::MaxMd5ListBytes);
  return download;
}

void DownloadMd5File::OnDownloaded(DownloadStatus status) {
  if (status != DownloadStatus::Done) {
    Complete(DownloadStatus::Failed, std::nullopt);
    return;
  }
  // This instance's own file, even when a later download has taken over remoteMD5FileName.
  const std::string path = AssetBundleUtility::GetPersistentDataPath(fileName);
  md5FileContent = GameUtility::SafeReadAllText(path);
  // An unreadable file skips the digest check and fails in Compare.
  if (md5FileContent) {
    // A content-addressed name promises exactly one list; anything else is not installed.
    if (const std::optional<std::string> expected = CdnAddress::DigestInName(fileName)) {
      std::string problem;
      // A failure to compute the digest counts as a mismatch; if the exception escaped, the caller
      // would not be called back.
      try {
        const std::string actual = GameUtility::MD5FileByPath(path);
        if (actual != *expected) problem = "holds a file whose MD5 is " + actual;
      } catch (const std::exception& e) {
        problem = e.what();
      }
      if (!problem.empty()) {
        nuvo::Log::Error("MD5 list digest mismatch: " + fileName + " " + problem);
        // Deleted so that a later WriteLocalMD5File cannot make it the local list.
        GameUtility::SafeDeleteFile(path);
        md5FileContent.reset();
        Complete(DownloadStatus::Failed, std::nullopt);
        return;
      }
    }
  }
  Compare();
}

void DownloadMd5File::Compare() {
  if (!md5FileContent) {
    nuvo::Log::Info("加载远端MD5文件错误");
    Complete(DownloadStatus::Failed, std::nullopt);
    return;
  }
  const std::optional<std::vector<MD5Data>> remote = ParseList(*md5FileContent);
  const std::optional<std::string> localText =
      GameUtility::SafeReadAllText(AssetBundleUtility::GetPersistentDataPath(GameConfig::MD5FileName));
  // A local list that cannot be read is parsed as an empty text; only a refusal by ParseList fails
  // the comparison.
  const std::optional<std::vector<MD5Data>> local = ParseList(localText.value_or(std::string()));
  if (!remote || !local) {
    nuvo::Log::Error("local md5file or remote md5file load error!");
    // A refused list is never installed, so it does not stay in the bundle folder either.
    if (!remote) GameUtility::SafeDeleteFile(AssetBundleUtility::GetPersistentDataPath(fileName));
    Complete(DownloadStatus::Failed, std::nullopt);
    return;
  }
  // The order matters: the remote list comes first, as the result is made of its entries.
  Complete(DownloadStatus::Done, Md5List::Differences(*remote, *local));
}

std::optional<std::vector<MD5Data>> DownloadMd5File::ParseList(std::string_view text) {
  holdfasts::content_format::Md5ListReading reading = Md5List::Read(text, Md5ListMode::Lenient);
  // Problems are logged even when the list is accepted; only `refused` decides whether there is a
  // result.
  for (const Md5ListProblem& problem : reading.problems) nuvo::Log::Error(LogLine(problem));
  if (reading.refused) return std::nullopt;
  return std::move(reading.entries);
}

void DownloadMd5File::Complete(DownloadStatus status, std::optional<std::vector<MD5Data>> entries) {
  Callback callback = std::exchange(onCompleted, NoCallback());
  callback(status, std::move(entries));
}

void DownloadMd5File::WriteLocalMD5File() {
  // Empty means that no download has set a name yet; the second test avoids renaming the local
  // list onto itself. The name is that of the download started last, so call this only after that
  // one has completed.
  if (remoteMD5FileName.empty() || remoteMD5FileName == GameConfig::MD5FileName) return;
  GameUtility::SafeRenameFile(AssetBundleUtility::GetPersistentDataPath(remoteMD5FileName),
                              AssetBundleUtility::GetPersistentDataPath(GameConfig::MD5FileName));
}

}  // namespace Zel_Framework
