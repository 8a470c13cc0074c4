#include "tools/content/endpoint_state.h"

#include "engine/io/files.h"
#include "engine/json/json.h"
#include "tools/content/content_error.h"

namespace holdfasts::content {

std::filesystem::path EndpointState::Record(const std::filesystem::path& cdn, const std::string& platform,
                                            const EndpointAnswer& answer) {
  const std::filesystem::path file = cdn / kFileName;
  nuvo::OrderedJson state = nuvo::OrderedJson::object();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::string error;
    const std::optional<std::string> text = nuvo::Files::ReadAllText(file, &error);
    if (!text) throw ContentError("cannot read " + file.string() + ": " + error);
    std::optional<nuvo::OrderedJson> parsed = nuvo::Json::Parse(*text, &error);
    if (!parsed || !parsed->is_object())
      throw ContentError(file.string() + " is not a JSON object (" + (error.empty() ? "not an object" : error) +
                         "); fix or remove it and publish again");
    state = std::move(*parsed);
  }
  nuvo::OrderedJson entry = nuvo::OrderedJson::object();
  entry["ok"] = answer.ok;
  entry["version"] = answer.version;
  entry["url"] = answer.url;
  entry["minimumVer"] = answer.minimumVer;
  entry["permissionsVer"] = answer.permissionsVer;
  state[platform] = std::move(entry);
  std::string error;
  if (!nuvo::Files::WriteAllText(file, state.dump(2) + "\n", &error))
    throw ContentError("cannot write " + file.string() + ": " + error);
  return file;
}

}  // namespace holdfasts::content
