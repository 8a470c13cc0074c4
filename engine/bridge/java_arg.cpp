/*
 * Spells a list of bridge arguments in two ways, as a JNI method descriptor and as a readable
 * parameter list, going by the type each variant holds.
 */
#include "engine/bridge/java_arg.h"

namespace nuvo {
namespace {

const char* DescriptorOf(const JavaArg& arg) {
  if (std::holds_alternative<std::string>(arg)) return "Ljava/lang/String;";
  if (std::holds_alternative<std::int32_t>(arg)) return "I";
  // Double is what remains; a type added to JavaArg would also end up here without a compile
  // error.
  return "D";
}

const char* JavaTypeOf(const JavaArg& arg) {
  if (std::holds_alternative<std::string>(arg)) return "String";
  if (std::holds_alternative<std::int32_t>(arg)) return "int";
  return "double";
}

}  // namespace

std::string JniDescriptor(std::span<const JavaArg> args, JavaReturn result) {
  // An int and a double with a String result give "(ID)Ljava/lang/String;", with no separators.
  std::string out = "(";
  for (const JavaArg& arg : args) out += DescriptorOf(arg);
  out += ")";
  out += result == JavaReturn::String ? "Ljava/lang/String;" : "V";
  return out;
}

std::string JavaParameterList(std::span<const JavaArg> args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += JavaTypeOf(args[i]);
  }
  return out + ")";
}

}  // namespace nuvo
