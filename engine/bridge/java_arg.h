#pragma once
// An argument of a bridge call as Java sees it: a String, an int (32-bit) or a double.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace nuvo {

using JavaArg = std::variant<std::string, std::int32_t, double>;

// What a bridge method returns: nothing, or a String.
enum class JavaReturn { Void, String };

// The JNI method descriptor of a static method taking `args`: "(Ljava/lang/String;ID)V".
std::string JniDescriptor(std::span<const JavaArg> args, JavaReturn result);
// The readable form of the same: "(String, int, double)".
std::string JavaParameterList(std::span<const JavaArg> args);

}  // namespace nuvo
