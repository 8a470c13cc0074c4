#include "engine/json/json.h"

#include <cstdlib>

namespace nuvo {

namespace json_detail {

double FloatToDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  // The shortest text that reads back as the same float, read as a double, so that 0.1f is
  // written 0.1 and not 0.10000000149011612.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value);
  *result.ptr = '\0';
  return std::strtod(buffer, nullptr);
}

}  // namespace json_detail

std::string Json::Dump(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<OrderedJson> Json::Parse(std::string_view text, std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
  try {
    return OrderedJson::parse(text.begin(), text.end());
  } catch (const OrderedJson::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace nuvo
