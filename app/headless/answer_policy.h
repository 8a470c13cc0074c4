#pragma once
// How the headless runner answers notice dialogs when nobody sits at a terminal.

#include <string>
#include <string_view>

namespace holdfasts {

struct AnswerPolicy {
  enum class Kind {
    Cancel,        // "cancel": press "取消"
    Ok,            // "ok": press "确定"
    OkThenCancel,  // "ok:N": press "确定" for the first N dialogs, then "取消"
    Pointer,       // "pointer": press nothing; the window's mouse or the pointer script answers
  };
  Kind kind = Kind::Cancel;
  int okCount = 0;  // N of "ok:N"
};

// Reads the text of --answer. Returns an empty text on success; otherwise says what is wrong and
// what to give instead, and leaves `policy` unchanged.
std::string ParseAnswerPolicy(std::string_view text, AnswerPolicy& policy);

// "cancel", "ok", "ok:N" or "pointer", as ParseAnswerPolicy reads it.
std::string AnswerPolicyText(const AnswerPolicy& policy);

}  // namespace holdfasts
