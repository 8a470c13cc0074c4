/*
 * Stores one integer per channel in a JSON file, with nothing cached in memory: Highest and Accept
 * each reread it through Read, and Accept writes the whole object back, other channels included.
 */
#include "framework/release_sequences.h"

#include <filesystem>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/json/json.h"

namespace Zel_Framework {
namespace {

std::filesystem::path File() { return std::filesystem::path(nuvo::Application::WritableDataPath()) / ReleaseSequences::FileName; }

nuvo::OrderedJson Read() {
  const std::optional<std::string> text = nuvo::Files::ReadAllText(File());
  if (!text) return nuvo::OrderedJson::object();
  nuvo::OrderedJson value = nuvo::OrderedJson::parse(*text, nullptr, false);
  // Parsing is told not to throw: damaged text yields a discarded value, which is no object and so
  // counts as empty.
  return value.is_object() ? value : nuvo::OrderedJson::object();
}

}  // namespace

std::int64_t ReleaseSequences::Highest(const std::string& channel) {
  const nuvo::OrderedJson value = Read();
  const auto it = value.find(channel);
  return it != value.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

void ReleaseSequences::Accept(const std::string& channel, std::int64_t sequence) {
  nuvo::OrderedJson value = Read();
  // With 7 kept, 7 or 5 returns before any write, so the number cannot fall; a non-integer entry
  // is replaced.
  if (const auto it = value.find(channel); it != value.end() && it->is_number_integer() && it->get<std::int64_t>() >= sequence)
    return;
  value[channel] = sequence;
  nuvo::AtomicFile out(File());
  if (!out.IsOpen() || !out.Write(nuvo::Json::Dump(value) + "\n") || !out.Commit())
    nuvo::Log::Warning("release sequences: cannot write " + File().string() + ": " + out.Error());
}

}  // namespace Zel_Framework
