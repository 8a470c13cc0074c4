#pragma once
// Reads and writes plain records as JSON text: compact, keys in field order, UTF-8 kept raw.
//
// Reading rules, the same for every record:
// - a key missing from the text leaves its field at the value it had (the record's default);
// - keys the record does not know are ignored;
// - std::optional fields stay absent (std::nullopt) when the key is missing or null: absent is not
//   the same as an empty text;
// - a value of the wrong type is treated like a missing key (the field keeps its default), with
//   one leniency: a number or boolean read into a text field keeps its JSON text ("7200", "true");
// - integers out of the field's range, and numbers with a fraction read into an integer field,
//   count as the wrong type;
// - text that is not a JSON object (empty, null, an array, malformed) gives no record.
//
// Writing: every field appears, in field order; an absent optional is written as null; enums as
// their integer value; floats by their shortest decimal form (0.1f is written 0.1). Invalid UTF-8
// in a text is written as U+FFFD rather than failing the whole record.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json/json_record.h"

namespace nuvo {

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T, class C, class A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

double FloatToDouble(float value);

template <class V>
void ToValue(const V& value, OrderedJson& out);

template <class V>
bool FromValue(const OrderedJson& in, V& value);

template <class T>
void RecordToValue(const T& record, OrderedJson& out) {
  out = OrderedJson::object();
  std::apply([&](const auto&... field) { (ToValue(record.*(field.member), out[field.key]), ...); },
             JsonRecord<T>::Fields());
}

template <class T>
void RecordFromValue(const OrderedJson& in, T& record) {
  std::apply(
      [&](const auto&... field) {
        auto readOne = [&](const auto& f) {
          const auto it = in.find(f.key);
          if (it != in.end()) FromValue(*it, record.*(f.member));
        };
        (readOne(field), ...);
      },
      JsonRecord<T>::Fields());
}

template <class V>
void ToValue(const V& value, OrderedJson& out) {
  if constexpr (std::is_same_v<V, OrderedJson>) {
    out = value;
  } else if constexpr (std::is_same_v<V, std::string>) {
    out = value;
  } else if constexpr (std::is_same_v<V, bool>) {
    out = value;
  } else if constexpr (std::is_enum_v<V>) {
    out = static_cast<std::underlying_type_t<V>>(value);
  } else if constexpr (std::is_integral_v<V>) {
    out = value;
  } else if constexpr (std::is_same_v<V, float>) {
    out = FloatToDouble(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    out = static_cast<double>(value);
  } else if constexpr (IsOptional<V>::value) {
    if (value.has_value()) {
      ToValue(*value, out);
    } else {
      out = nullptr;
    }
  } else if constexpr (IsVector<V>::value) {
    out = OrderedJson::array();
    for (const auto& item : value) ToValue(item, out.emplace_back());
  } else if constexpr (IsTextMap<V>::value) {
    out = OrderedJson::object();
    for (const auto& [key, item] : value) ToValue(item, out[key]);
  } else if constexpr (JsonRecordType<V>) {
    RecordToValue(value, out);
  } else {
    static_assert(kUnsupported<V>, "field type not supported by the JSON record writer");
  }
}

template <class I>
bool ReadInteger(const OrderedJson& in, I& value) {
  if (in.is_number_unsigned()) {
    const auto v = in.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
    value = static_cast<I>(v);
    return true;
  }
  if (in.is_number_integer()) {
    const auto v = in.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return false;
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
        return false;
    }
    value = static_cast<I>(v);
    return true;
  }
  if (in.is_number_float()) {
    const double v = in.get<double>();
    // 3.0 is an integer written by a float-minded writer; 3.5 is not.
    if (!std::isfinite(v) || std::trunc(v) != v) return false;
    if (v < static_cast<double>(std::numeric_limits<I>::min()) ||
        v >= std::ldexp(1.0, std::numeric_limits<I>::digits))
      return false;
    value = static_cast<I>(v);
    return true;
  }
  return false;
}

template <class V>
bool FromValue(const OrderedJson& in, V& value) {
  if constexpr (std::is_same_v<V, OrderedJson>) {
    value = in;
    return true;
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (in.is_string()) {
      value = in.get_ref<const std::string&>();
      return true;
    }
    if (in.is_number() || in.is_boolean()) {
      value = in.dump();
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<V, bool>) {
    if (!in.is_boolean()) return false;
    value = in.get<bool>();
    return true;
  } else if constexpr (std::is_enum_v<V>) {
    std::underlying_type_t<V> raw{};
    if (!ReadInteger(in, raw)) return false;
    value = static_cast<V>(raw);
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    return ReadInteger(in, value);
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!in.is_number()) return false;
    value = static_cast<V>(in.get<double>());
    return true;
  } else if constexpr (IsOptional<V>::value) {
    if (in.is_null()) {
      value.reset();
      return true;
    }
    typename V::value_type inner{};
    if (!FromValue(in, inner)) return false;
    value = std::move(inner);
    return true;
  } else if constexpr (IsVector<V>::value) {
    if (!in.is_array()) return false;
    V items;
    items.reserve(in.size());
    for (const auto& element : in) {
      // A wrong-typed element keeps its default so that the other elements keep their positions.
      FromValue(element, items.emplace_back());
    }
    value = std::move(items);
    return true;
  } else if constexpr (IsTextMap<V>::value) {
    if (!in.is_object()) return false;
    V items;
    for (const auto& [key, element] : in.items()) FromValue(element, items[key]);
    value = std::move(items);
    return true;
  } else if constexpr (JsonRecordType<V>) {
    if (!in.is_object()) return false;
    RecordFromValue(in, value);
    return true;
  } else {
    static_assert(kUnsupported<V>, "field type not supported by the JSON record reader");
  }
}

}  // namespace json_detail

// The JSON record reader and writer.
class Json {
 public:
  // Compact JSON text of a record.
  template <JsonRecordType T>
  static std::string Write(const T& record) {
    return Dump(ToValue(record));
  }

  // The record read from `text`, or none when the text is not a JSON object. `error` (when given)
  // receives the reason for malformed or non-object text; it stays empty for empty text and null.
  template <JsonRecordType T>
  static std::optional<T> Read(std::string_view text, std::string* error = nullptr) {
    const std::optional<OrderedJson> value = Parse(text, error);
    if (!value) return std::nullopt;
    return FromValue<T>(*value, error);
  }

  template <JsonRecordType T>
  static OrderedJson ToValue(const T& record) {
    OrderedJson out;
    json_detail::RecordToValue(record, out);
    return out;
  }

  // The record held by a JSON value, or none when it is not an object.
  template <JsonRecordType T>
  static std::optional<T> FromValue(const OrderedJson& value, std::string* error = nullptr) {
    if (!value.is_object()) {
      if (error != nullptr && !value.is_null()) *error = "JSON text is not an object";
      return std::nullopt;
    }
    T record{};
    json_detail::RecordFromValue(value, record);
    return record;
  }

  // Compact text of any JSON value, UTF-8 written raw (no \u escapes for non-ASCII).
  static std::string Dump(const OrderedJson& value);

  // Parses JSON text (a UTF-8 byte-order mark is skipped). Empty or blank text gives none without
  // an error; malformed text gives none and the parser's message in `error`.
  static std::optional<OrderedJson> Parse(std::string_view text, std::string* error = nullptr);
};

}  // namespace nuvo
