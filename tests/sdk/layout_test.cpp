/*
 * Layout::make builds a layout from variable headers, a tick rate and a sample length. find
 * returns a pointer into vars() for the variable whose name matches byte for byte, and var_ref
 * gives its offset, count and type. For an unknown name find returns null, var_ref is absent and
 * every read from it fails. When a name repeats, vars() keeps both entries in order and lookups
 * use the last one.
 */
#include "sdk/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revaz::sdk {
namespace {

// Fields not set here keep their VarHeader defaults.
VarHeader var(std::string name, VarType type, uint64_t offset, uint64_t count = 1) {
  VarHeader v;
  v.name = std::move(name);
  v.type = type;
  v.offset = offset;
  v.count = count;
  return v;
}

TEST(Layout, EmptyLayoutFindsNothing) {
  const auto layout = Layout::make({}, 60, 0);
  // A 16-byte sample: reads fail because the name is absent, not because the sample is too small.
  const std::vector<uint8_t> sample(16, 1);
  for (const char* name : {"", "Speed", "SessionTime"}) {
    EXPECT_EQ(layout->find(name), nullptr);
    const VarRef r = layout->var_ref(name);
    EXPECT_TRUE(r.is_absent());
    EXPECT_FALSE(r.read_f32(sample));
    EXPECT_FALSE(r.read_f64(sample));
    EXPECT_FALSE(r.read_i32(sample));
    EXPECT_FALSE(r.read_bool(sample));
  }
}

TEST(Layout, RepeatedNameResolvesToTheLastDescriptor) {
  std::vector<VarHeader> vars;
  for (int i = 0; i < 9; ++i) vars.push_back(var("v" + std::to_string(i), VarType::Int, 4 * i));
  vars[3] = var("Speed", VarType::Float, 100);
  vars[7] = var("Speed", VarType::Double, 200, 2);
  const auto layout = Layout::make(vars, 60, 1072);

  ASSERT_EQ(layout->vars().size(), 9u);
  EXPECT_EQ(layout->vars()[3].offset, 100u);
  // Two headers are named Speed: the one at index 7 wins, the one at index 3 stays in vars()
  // unchanged.
  EXPECT_EQ(layout->find("Speed"), &layout->vars()[7]);
  EXPECT_EQ(layout->var_ref("Speed"), (VarRef{200, 2, static_cast<uint8_t>(VarType::Double)}));
  EXPECT_EQ(layout->find("v8"), &layout->vars()[8]);
  EXPECT_EQ(layout->sample_len(), 1072u);
  EXPECT_EQ(layout->tick_rate(), 60);
}

// No case folding, trimming or prefix matching; an empty name is an ordinary key, and an embedded
// NUL is compared too, so "A" does not match "A\0B".
TEST(Layout, NamesAreExactBytes) {
  std::vector<VarHeader> vars{var("Speed", VarType::Float, 0), var("", VarType::Int, 4),
                              var(std::string("A\0B", 3), VarType::Bool, 8)};
  const auto layout = Layout::make(std::move(vars), 60, 16);
  const struct {
    std::string name;
    bool found;
  } cases[] = {
      {"Speed", true},
      {"speed", false},
      {"Speed ", false},
      {" Speed", false},
      {"Spee", false},
      {"", true},
      {std::string("A\0B", 3), true},
      {"A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout->find(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(layout->var_ref(c.name).is_absent(), !c.found) << c.name;
  }
}

}  // namespace
}  // namespace revaz::sdk
