// Secrets hidden in log texts: long ones wherever they occur, short ones only where they stand
// alone as a value, never inside other words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/secret_mask.h"

namespace {

TEST(SecretMaskTest, HidesValuesNotWords) {
  const struct {
    std::string text;
    std::vector<std::string> secrets;
    std::string masked;
  } cases[] = {
      // A one-letter token: words keep their letters, values go.
      {"invalid refresh_token", {"e"}, "invalid refresh_token"},
      {"GET /sns/oauth2/refresh_token?appid=wx01&grant_type=refresh_token&refresh_token=e failed", {"e"},
       "GET /sns/oauth2/refresh_token?appid=wx01&grant_type=refresh_token&refresh_token=*** failed"},
      {R"({"errmsg":"bad","refresh_token":"e"})", {"e"}, R"({"errmsg":"bad","refresh_token":"***"})"},
      {"token e refused", {"e"}, "token *** refused"},
      {"e", {"e"}, "***"},
      {"abc abcd xabc", {"abc"}, "*** abcd xabc"},
      // A short secret percent-encoded in a query.
      {"code=%26b&x=1", {"&b"}, "code=***&x=1"},
      // Long secrets go wherever they are, also inside an encoded address.
      {"redirect=https%3A%2F%2Fh%3Fcode%3DC0DE-1234%26x", {"C0DE-1234"}, "redirect=https%3A%2F%2Fh%3Fcode%3D***%26x"},
      {"invalid code c0de&x=1#frag, see c0de%26x%3D1%23frag", {"c0de&x=1#frag"}, "invalid code ***, see ***"},
      {"secret=0123456789abcdef and code=xyz1", {"0123456789abcdef", "xyz1", ""}, "secret=*** and code=***"},
      // Two secrets side by side become one mask; nothing to hide leaves the text as it is.
      {"AT-1RT-1", {"AT-1", "RT-1"}, "***"},
      {"nothing here", {}, "nothing here"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecretMask::Masked(c.text, c.secrets), c.masked) << c.text;
}

}  // namespace
