#pragma once
// Describes a plain record to the JSON reader and writer: its fields, in key order.

#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace nuvo {

// JSON value that keeps object keys in insertion order (field order = key order).
using OrderedJson = nlohmann::ordered_json;

// One field of a record: its JSON key and the member that holds it.
template <class T, class M>
struct JsonField {
  const char* key;
  M T::*member;
};
template <class T, class M>
JsonField(const char*, M T::*) -> JsonField<T, M>;

// Field list of a record type. A type describes itself with NUVO_JSON_FIELDS; a type that cannot be
// changed gets a specialisation with `static constexpr auto Fields()` returning a tuple of JsonField.
template <class T>
struct JsonRecord {};

template <class T>
  requires requires { T::JsonFields(); }
struct JsonRecord<T> {
  static constexpr auto Fields() { return T::JsonFields(); }
};

template <class T>
concept JsonRecordType = requires { JsonRecord<T>::Fields(); };

}  // namespace nuvo

// NUVO_JSON_FIELDS(Type, field1, field2, ...) inside the class body: the JSON keys are the member
// names, written in the order given here.
#define NUVO_JSON_FIELDS(Type, ...) \
  static constexpr auto JsonFields() { return std::make_tuple(NUVO_JSON_FOR_EACH_(Type, __VA_ARGS__)); }

// Macro plumbing: expands one JsonField per member name (up to 256 fields).
#define NUVO_JSON_PARENS_ ()
#define NUVO_JSON_EXPAND_(...) NUVO_JSON_EXPAND3_(NUVO_JSON_EXPAND3_(NUVO_JSON_EXPAND3_(NUVO_JSON_EXPAND3_(__VA_ARGS__))))
#define NUVO_JSON_EXPAND3_(...) NUVO_JSON_EXPAND2_(NUVO_JSON_EXPAND2_(NUVO_JSON_EXPAND2_(NUVO_JSON_EXPAND2_(__VA_ARGS__))))
#define NUVO_JSON_EXPAND2_(...) NUVO_JSON_EXPAND1_(NUVO_JSON_EXPAND1_(NUVO_JSON_EXPAND1_(NUVO_JSON_EXPAND1_(__VA_ARGS__))))
#define NUVO_JSON_EXPAND1_(...) __VA_ARGS__
#define NUVO_JSON_FOR_EACH_(Type, ...) __VA_OPT__(NUVO_JSON_EXPAND_(NUVO_JSON_FIELD_STEP_(Type, __VA_ARGS__)))
#define NUVO_JSON_FIELD_STEP_(Type, field, ...) \
  ::nuvo::JsonField{#field, &Type::field} __VA_OPT__(, NUVO_JSON_FIELD_AGAIN_ NUVO_JSON_PARENS_(Type, __VA_ARGS__))
#define NUVO_JSON_FIELD_AGAIN_() NUVO_JSON_FIELD_STEP_
