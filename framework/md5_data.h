#pragma once
// Zel_Framework.MD5Data: one entry of an MD5 list ("name|md5|size"), as the scripts know it. The
// list format itself, its reading rules and its writer live in framework/content_format.

#include "framework/content_format/md5_entry.h"

namespace Zel_Framework {

using MD5Data = holdfasts::content_format::Md5Entry;

}  // namespace Zel_Framework
