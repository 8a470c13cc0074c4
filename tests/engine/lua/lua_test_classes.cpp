/*
 * Defines the listing and byte helpers of the test host classes and binds those classes to Lua
 * names. The fixture calls the registration before it opens its environment, because registrations
 * must come first. Scripts then reach the C++ methods, fields and lambdas through the names given
 * here, and the helpers return values that reveal which overload ran and what arguments arrived.
 */
#include "tests/engine/lua/lua_test_classes.h"

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"

namespace nuvo::testing {

// Shared by the whole process, and the fixture does not reset them: a test that changes one leaves
// it changed for later tests.
int Counter::created = 0;
bool Counter::enabled = true;

// The leading tag identifies the overload: ("a", {".x"}, true) gives {"extensions", "a",
// "exclude", ".x"}.
std::vector<std::string> Files::GetSpecifyFilesInFolder(const std::string& folder, const std::vector<std::string>& extensions, bool exclude) {
  std::vector<std::string> out{"extensions", folder, exclude ? "exclude" : "include"};
  out.insert(out.end(), extensions.begin(), extensions.end());
  return out;
}

std::vector<std::string> Files::GetSpecifyFilesInFolder(const std::string& folder, const std::string& pattern) {
  return {"pattern", folder, pattern};
}

std::vector<std::uint8_t> Files::Bytes(const std::vector<std::uint8_t>& in) {
  // Reversed, so {1, 2, 3} comes back as {3, 2, 1} and differs from an untouched input; empty
  // stays empty.
  std::vector<std::uint8_t> out(in.rbegin(), in.rend());
  return out;
}

void RegisterTestClasses() {
  // The static's initialiser runs the lambda on the first call only, so later fixtures skip
  // registration.
  static const bool done = [] {
    LuaEnum<Mode>("Zel_Test.Mode").Value("Off", Mode::Off).Value("On", Mode::On).Value("Auto", Mode::Auto);

    LuaClass<Counter>("Zel_Test.Counter")
        .Method("Add", &Counter::Add)
        .Method("Get", &Counter::Get)
        .Method("Describe", &Counter::Describe)
        .Method("Fail", &Counter::Fail)
        .Method("ModeOf", &Counter::ModeOf)
        .Method("Bump", [](Counter& c) { return ++c.value; })
        .Property("Value", &Counter::Get)
        .Field("label", &Counter::label)
        .Field("scale", &Counter::scale)
        .StaticMethod("Twice", &Counter::Twice)
        .StaticField("enabled", &Counter::enabled)
        .StaticProperty("Created", [] { return Counter::created; })
        .Constant("AssetsFolderName", "Assets")
        .Constant("Limit", 3)
        .Hide("Secret");

    // The casts pick one overload each, since the bare name is ambiguous; both share one script
    // name.
    LuaClass<Files>("Zel_Test.Files")
        .StaticMethod("GetSpecifyFilesInFolder",
                      static_cast<std::vector<std::string> (*)(const std::string&, const std::vector<std::string>&, bool)>(
                          &Files::GetSpecifyFilesInFolder))
        .StaticMethod("GetSpecifyFilesInFolder", static_cast<std::vector<std::string> (*)(const std::string&, const std::string&)>(
                                                     &Files::GetSpecifyFilesInFolder))
        .StaticMethod("Bytes", &Files::Bytes)
        .StaticMethod("CountBytes", &Files::CountBytes)
        .StaticMethod("Numbers", [] { return std::vector<int>{10, 20, 30}; })
        .StaticMethod("Pair", [](std::string& name) {
          // Changes the caller's string through the reference, besides returning true: "a" becomes
          // "a/resolved".
          name += "/resolved";
          return true;
        })
        .StaticMethod("Maybe", [](std::optional<int> v) { return v ? *v : -1; });

    LuaClass<Version>("Zel_Test.Version").Field("version", &Version::version).Field("code", &Version::code);

    LuaClass<Object>("Object").Property("name", &Object::Name);
    LuaClass<Node>("Node")
        .Base<Object>()
        .Method("Self", &Node::Self)
        .Method("Other", &Node::Other)
        .Method("NameOf", &Node::NameOf)
        .Method("Same", &Node::Same)
        .Method("Keep", &Node::Keep)
        .Method("KeptName", &Node::KeptName);
    // The bases chain SpecialNode to Node to Object, matching the C++ inheritance.
    LuaClass<SpecialNode>("Zel_Test.SpecialNode").Base<Node>().Method("Power", &SpecialNode::Power);

    LuaClass<Button>("Zel_Test.Clicker")
        .Method("AddListener", &Button::AddListener)
        .Method("SetCombiner", &Button::SetCombiner)
        .Method("ClickNow", &Button::ClickNow);
    return true;
  }();
  (void)done;
}

}  // namespace nuvo::testing
