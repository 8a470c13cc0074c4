/*
 * Parses the answer body through the record's declared JSON fields.
 */
#include "platform/login_info.h"

#include "engine/json/json.h"

std::optional<LoginInfo> LoginInfo::FromJson(std::string_view body) { return nuvo::Json::Read<LoginInfo>(body); }
