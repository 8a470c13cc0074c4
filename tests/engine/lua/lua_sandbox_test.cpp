#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/lua/lua_sandbox.h"
#include "tests/engine/lua/lua_test_classes.h"

namespace nuvo::testing {
namespace {

using SandboxTest = LuaTest;

// What a script from a hostile bundle would try first: each is a script error naming the member,
// at the script's own line, and does nothing.
TEST_F(SandboxTest, MembersThatReachOutsideTheGameRaise) {
  const std::filesystem::path marker = std::filesystem::temp_directory_path() / "holdfasts-sandbox-marker.txt";
  std::filesystem::remove(marker);
  const std::string path = marker.string();
  struct Case {
    std::string chunk;
    std::string named;
  };
  const Case cases[] = {
      {"os.execute('id > " + path + "')", "os.execute"},
      {"local p = io.popen('id') p:read('a')", "io.popen"},
      {"io.open('" + path + "', 'w'):write('x')", "io.open"},
      {"for l in io.lines('/etc/hostname') do end", "io.lines"},
      {"io.stdout:write('x')", "io.stdout"},
      {"io.write('x')", "io.write"},
      {"package.loadlib('libc.so.6', 'system')", "package.loadlib"},
      {"package.searchpath('x', './?.lua')", "package.searchpath"},
      {"dofile('/etc/hostname')", "dofile"},
      {"loadfile('/etc/hostname')", "loadfile"},
      {"debug.getregistry()", "debug.getregistry"},
      {"debug.sethook(print, 'l')", "debug.sethook"},
      {"debug.getinfo(1)", "debug.getinfo"},
      {"os.exit(3)", "os.exit"},
      {"os.remove('" + path + "')", "os.remove"},
      {"os.rename('a', 'b')", "os.rename"},
      {"os.tmpname()", "os.tmpname"},
      {"os.getenv('HOME')", "os.getenv"},
      {"require('io').open('" + path + "', 'w')", "io.open"},   // the library as a module is the same table
      {"package.loaded.os.execute('id')", "os.execute"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.chunk);
    EXPECT_EQ(error.find("[string \"chunk\"]:1: " + c.named + " is not available to scripts"), 0u) << c.chunk << ": " << error;
  }
  EXPECT_FALSE(std::filesystem::exists(marker));

  // Every member the sandbox lists is gone, not only the ones above.
  for (const lua_detail::LuaSandbox::RemovedMember& m : lua_detail::LuaSandbox::Removed()) {
    const std::string full = m.library.empty() ? std::string(m.name) : std::string(m.library) + "." + std::string(m.name);
    const std::string chunk = m.library.empty() ? full + "()" : "local x = " + full;
    EXPECT_NE(ErrorOf(chunk).find(full + " is not available to scripts"), std::string::npos) << chunk;
  }
  // A script can still ask whether a member it never had exists.
  EXPECT_TRUE(Eval("return os.nothing == nil and io.nothing == nil").AsBoolean());
}

// load takes text only: a precompiled chunk is refused the ordinary way (nil and a message), even
// when the script asks for binary mode; text chunks, their names and environments still work.
TEST_F(SandboxTest, LoadTakesTextOnly) {
  EXPECT_EQ(Eval("local f, e = load(string.dump(function() return 1 end)) return e").AsString(),
            "attempt to load a binary chunk (mode is 't')");
  EXPECT_EQ(Eval("local f, e = load(string.dump(function() return 1 end), 'x', 'b') return e").AsString(),
            "attempt to load a binary chunk (mode is 't')");
  EXPECT_EQ(Eval("return load('return 40 + 2')()").AsInteger(), 42);
  EXPECT_EQ(Eval("return load('return who', 'named', 't', {who = 'env'})()").AsString(), "env");
  EXPECT_EQ(Eval("local parts = {'return ', '7'} local i = 0 "
                 "return load(function() i = i + 1 return parts[i] end)()")
                .AsInteger(),
            7);
  EXPECT_EQ(Eval("local f, e = load('return +', 'bad') return e").AsString(), "[string \"bad\"]:1: unexpected symbol near '+'");
  // Without an env argument the chunk sees the globals (no nil environment slips in).
  EXPECT_EQ(Eval("GLOBAL_X = 5 return load('return GLOBAL_X', 'g')()").AsInteger(), 5);
}

// What scripts keep: time and dates, the pure libraries, tracebacks, require through the host.
TEST_F(SandboxTest, TheGamesLibrariesStay) {
  EXPECT_TRUE(Eval("return os.time() > 0 and os.clock() >= 0 and #os.date('%Y') == 4 "
                   "and os.difftime(10, 4) == 6 and os.date('!%H', 0) == '00'")
                  .AsBoolean());
  EXPECT_EQ(Eval("return string.format('%03d', 7) .. table.concat({'a', 'b'}, ',') .. math.floor(2.5) "
                 ".. utf8.char(228) .. string.rep('x', 2)")
                .AsString(),
            "007a,b2\xC3\xA4xx");
  EXPECT_EQ(Eval("local co = coroutine.wrap(function() coroutine.yield(1) return 2 end) return co() + co()").AsInteger(), 3);
  EXPECT_NE(Eval("return debug.traceback('here')").AsString().find("stack traceback:"), std::string::npos);
  EXPECT_TRUE(Eval("return select(2, xpcall(error, debug.traceback, 'x')):find('stack traceback') ~= nil").AsBoolean());
  EXPECT_TRUE(Eval("return pcall(collectgarbage, 'count') and type(require) == 'function'").AsBoolean());
  // Only package.preload searches for modules until the host adds its loaders.
  EXPECT_EQ(Eval("return #package.searchers").AsInteger(), 1);
  EXPECT_EQ(Eval("package.preload.mine = function() return 'preloaded' end return require('mine')").AsString(), "preloaded");
}

}  // namespace
}  // namespace nuvo::testing
