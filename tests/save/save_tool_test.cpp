// wakehouse-cli save check and print, through the functions the tool calls.
#include "save/save_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/engine_fixture.h"

namespace wh::test {
namespace {

// A document in the writer's own layout, with an item, a switchable, a door and a lock. It ends
// without a newline, and the print test depends on that.
const std::string kWritten =
    "<gen>\n"
    "  <instance id=\"8\" x=\"1.41260982\" y=\"2.08859944\" z=\"-3.35887957\" rx=\"340\" "
    "ry=\"90\" rz=\"70.00001\" />\n"
    "  <instance id=\"0\" />\n"
    "  <instance id=\"3\" locked=\"false\" state=\"1\" locks=\"0\" />\n"
    "  <instance id=\"120\" lockState=\"true\" x=\"1.00018668\" y=\"0.124999724\" "
    "z=\"-1.50061834\" rx=\"359.999878\" ry=\"359.972839\" rz=\"359.999756\" />\n"
    "  <lifes>2</lifes>\n"
    "</gen>";

class SaveToolTest : public ::testing::Test {
 protected:
  // Binary mode keeps the bytes as given. Each call overwrites the same save.xml, so a test can
  // write a second case.
  std::string Write(const std::string& text) {
    std::string path = dir.path() + "/save.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  TempDir dir;
  std::ostringstream out, err;
};

// Parsing and writing again must lose nothing: neither digits such as 70.00001 nor the order of
// the instances.
TEST_F(SaveToolTest, PrintGivesBackAFileTheGameWroteByteForByte) {
  std::string path = Write(kWritten);
  EXPECT_EQ(SavePrint(path, "", out, err), 0);
  EXPECT_EQ(out.str(), kWritten);
  EXPECT_EQ(err.str(), "");
}

TEST_F(SaveToolTest, PrintWithTheSceneTakesItsKindsAndDropsIdsItLacks) {
  // In the Hands room id 0 is the library key (an item), and no saved object has id 77.
  std::string path = Write(
      "<gen>\n  <instance id=\"0\" x=\"1\" y=\"2\" z=\"3\" rx=\"0\" ry=\"0\" rz=\"0\" />\n"
      "  <instance id=\"77\" />\n  <instance id=\"3\" locked=\"TRUE\" state=\"2\" locks=\"0\" "
      "extra=\"1\" />\n  <lifes>1</lifes>\n</gen>");
  // Dropping instance 77 makes the result 1, though the remaining document is still printed. The
  // unknown "extra" attribute goes without a message, and TRUE is rewritten as true.
  EXPECT_EQ(SavePrint(path, "Hands", out, err), 1);
  EXPECT_EQ(out.str(),
            "<gen>\n  <instance id=\"0\" x=\"1\" y=\"2\" z=\"3\" rx=\"0\" ry=\"0\" rz=\"0\" />\n"
            "  <instance id=\"3\" locked=\"true\" state=\"2\" locks=\"0\" />\n"
            "  <lifes>1</lifes>\n</gen>");
  EXPECT_EQ(err.str(), path + ":3: instance 77 is ignored: no saved object of the scene has it\n");
}

// Kinds are worked out from the attributes: "lockState" makes a lock, "locked" a door, a bare
// position and rotation an item, and an id alone a switchable.
TEST_F(SaveToolTest, CheckListsTheInstancesAndEveryProblemWithItsLine) {
  std::string path = Write(kWritten);
  EXPECT_EQ(SaveCheck(path, out, err), 0);
  EXPECT_EQ(out.str(),
            "days: 2\n"
            "instance 8 (item) x=1.41260982 y=2.08859944 z=-3.35887957 rx=340 ry=90 rz=70.00001\n"
            "instance 0 (switchable)\n"
            "instance 3 (door) locked=false state=1 locks=0\n"
            "instance 120 (locks) lockState=true x=1.00018668 y=0.124999724 z=-1.50061834 "
            "rx=359.999878 ry=359.972839 rz=359.999756\n");
  // The streams collect text across calls, so they are emptied before the second case.
  out.str(""), err.str("");

  path = Write(
      "<gen>\n  <instance x=\"1\" />\n  <instance id=\"3\" state=\"9\" locked=\"no\" "
      "locks=\"0\" />\n  <instance id=\"3\" />\n  <lifes>two</lifes>\n</gen>");
  EXPECT_EQ(SaveCheck(path, out, err), 1);
  // A bad value shows as a question mark while the good one beside it is kept. The instance
  // without an id and the duplicate are not listed.
  EXPECT_EQ(out.str(), "days: unreadable\ninstance 3 (door) locked=? state=? locks=0\n");
  EXPECT_EQ(err.str(), path + ":5: \"lifes\" is not a count of days: \"two\"\n" + path +
                           ":2: instance without \"id\"\n" + path +
                           ":3: instance 3: \"locked\" is not true or false: \"no\"\n" + path +
                           ":3: instance 3: door state 9 is not 0, 1 or 2\n" + path +
                           ":4: instance 3 is ignored: the one on line 3 comes first\n");
}

TEST_F(SaveToolTest, AMissingOrBrokenFileIsAFailure) {
  EXPECT_EQ(SaveCheck(dir.path() + "/none.xml", out, err), 1);
  EXPECT_EQ(err.str(), "no save file at " + dir.path() + "/none.xml\n");
  err.str("");
  // Cut off inside a tag, as a half-written file would be. Nothing may be printed from it.
  std::string path = Write("<gen><instance id=\"1\"");
  EXPECT_EQ(SavePrint(path, "", out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(path + ":1: not an XML document"), std::string::npos);
}

}  // namespace
}  // namespace wh::test
