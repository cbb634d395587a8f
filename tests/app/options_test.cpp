/*
 * Hands argument lists to ParseGameOptions and checks both outcomes: a good list gives filled-in
 * options, while a bad one gives an empty result and a message in the caller's string.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace wh {
namespace {

TEST(GameOptions, ParsesEveryFlag) {
  std::string err;
  auto o = ParseGameOptions(
      {"--headless", "--frames", "120", "--seed", "9", "--data-dir", "/d", "--scene", "MainMenu",
       "--scenario", "s.json", "--log-json", "--screenshot", "out.png", "--state-hash"},
      &err);
  // The checks below dereference the result, so the test has to stop here if parsing failed.
  ASSERT_TRUE(o) << err;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 120);
  EXPECT_EQ(o->seed, 9);
  EXPECT_EQ(o->dataDir, "/d");
  EXPECT_EQ(o->scene, "MainMenu");
  EXPECT_EQ(o->scenario, "s.json");
  EXPECT_TRUE(o->logJson);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_TRUE(o->stateHash);
}

TEST(GameOptions, RejectsBadArguments) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {{{"--frames"}, "--frames needs a value"},
               {{"--frames", "ten"}, "whole number"},
               {{"--seed", "-3"}, "whole number"},
               {{"--fly"}, "unknown option '--fly'"}};
  // Messages are matched by a part of their text. "-3" is refused in the same words as "ten", so a
  // seed takes no minus sign.
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseGameOptions(c.args, &err));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace wh
