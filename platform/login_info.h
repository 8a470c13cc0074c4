#pragma once
// The WeChat token answer record. Every field is a text; a key missing from the answer leaves its
// field absent, which is not the same as an empty text: the presence of `errmsg` marks an error answer.

#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_record.h"

struct LoginInfo {
  std::optional<std::string> access_token;
  std::optional<std::string> expires_in;
  std::optional<std::string> refresh_token;
  std::optional<std::string> openid;
  std::optional<std::string> scope;
  std::optional<std::string> unionid;
  std::optional<std::string> errcode;
  std::optional<std::string> errmsg;
  NUVO_JSON_FIELDS(LoginInfo, access_token, expires_in, refresh_token, openid, scope, unionid, errcode, errmsg)

  // The record of an answer body; nothing when the body is not a JSON object. Numbers in the
  // answer (WeChat sends `expires_in` and `errcode` as numbers) keep their JSON text.
  static std::optional<LoginInfo> FromJson(std::string_view body);
};
