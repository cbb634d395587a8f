// Draw order and pointer order of canvases: root canvases by sort order, nested canvases that
// override sorting as layers of their own, everything else in hierarchy order.
#include <optional>

#include "ui_fixture.h"

namespace wh::test {
namespace {

// Runs tables of small UI trees through the UI system and compares the order in which images are
// drawn with an expected list of names. The table test builds one object per row, in row order,
// reads the draw list, then casts a pointer at the screen centre and expects to hit the last image
// drawn. A separate test builds its tree by hand to check that canvas groups still act on a nested
// canvas that sorts as a layer of its own.
struct Node {
  const char* name;
  // A path from the root, such as "A/P". It is looked up while the tree is being built, so the
  // parent's row must come first.
  const char* parent;         // "" a root
  // Empty adds no Canvas at all, unlike 0, which adds one with order 0.
  std::optional<int> canvas;  // a Canvas with this sortingOrder
  bool overrideSorting = false;
  bool image = true;  // a full-size image that takes the pointer
  bool active = true;
  bool canvasEnabled = true;
};

struct OrderCase {
  const char* what;
  std::vector<Node> nodes;
  // Needs at least one name, since the pointer check reads back().
  std::vector<std::string> drawn;  // images back to front
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name on
// failure.
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class DrawOrderTest : public UITest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrderTest, LayersSortThenHierarchy) {
  const OrderCase& c = GetParam();
  for (const Node& n : c.nodes) {
    GameObject* parent = *n.parent ? engine->Find(n.parent) : nullptr;
    ASSERT_TRUE(parent || !*n.parent) << n.parent;
    // Anchors from 0 to 1 with no extra size fill the parent, so the images all overlap at the
    // centre and draw order alone decides the hit.
    RectTransform* rt = MakeRect(n.name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    GameObject* o = rt->gameObject();
    if (n.canvas) {
      auto* cv = o->AddComponent<Canvas>();
      cv->sortingOrder = *n.canvas;
      cv->overrideSorting = n.overrideSorting;
      cv->SetEnabled(n.canvasEnabled);
    }
    if (n.image) o->AddComponent<Image>();
    // A later row may still name this object as its parent: in the last case N is added under A
    // after A was made inactive.
    o->SetActive(n.active);
  }
  std::vector<std::string> drawn;
  for (const UIDrawCmd& cmd : UISystem::Get().BuildDrawList().cmds)
    drawn.push_back(cmd.object->name);
  EXPECT_EQ(drawn, c.drawn) << c.what;
  // The pointer goes to the image drawn last.
  GameObject* top = UISystem::Get().Raycast({640, 360});
  ASSERT_TRUE(top) << c.what;
  EXPECT_EQ(top->name, c.drawn.back()) << c.what;
}

// In the override case the layers sort as A at 0, B at 10 and N at 50, which gives A1, A2, B, N.
INSTANTIATE_TEST_SUITE_P(
    Canvases, DrawOrderTest,
    ::testing::Values(
        OrderCase{"roots by sort order", {{"A", "", 5}, {"B", "", 1}}, {"B", "A"}},
        OrderCase{
            "equal orders keep the hierarchy order", {{"A", "", 0}, {"B", "", 0}}, {"A", "B"}},
        OrderCase{"siblings in hierarchy order, children after their parent",
                  {{"A", "", 0, false, false}, {"P", "A"}, {"C", "A/P"}, {"Q", "A"}},
                  {"P", "C", "Q"}},
        OrderCase{
            "a nested canvas without override draws in place",
            {{"A", "", 0, false, false}, {"A1", "A"}, {"N", "A", 50}, {"A2", "A"}, {"B", "", 10}},
            {"A1", "N", "A2", "B"}},
        OrderCase{"a nested canvas that overrides sorting goes above a higher root",
                  {{"A", "", 0, false, false},
                   {"A1", "A"},
                   {"N", "A", 50, true},
                   {"A2", "A"},
                   {"B", "", 10}},
                  {"A1", "A2", "B", "N"}},
        OrderCase{"an overriding canvas can sort below its parent",
                  {{"A", "", 10}, {"N", "A", -5, true}},
                  {"N", "A"}},
        OrderCase{"its children travel with it; a disabled canvas is no layer",
                  {{"A", "", 0, false, false},
                   {"N", "A", 50, true, false},
                   {"N1", "A/N"},
                   {"M", "A/N", 99, true, true, true, false},
                   {"A2", "A"},
                   {"B", "", 10}},
                  {"A2", "B", "N1", "M"}},
        OrderCase{"an inactive parent hides the layer below it",
                  {{"A", "", 0, false, false, false}, {"N", "A", 50, true}, {"B", "", 1}},
                  {"B"}}));

TEST_F(UITest, NestedLayerKeepsTheCanvasGroupsAboveIt) {
  GameObject* root = MakeCanvas("Root");
  auto* group = root->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  group->blocksRaycasts = false;
  RectTransform* panel = MakeRect("Panel", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto* cv = panel->gameObject()->AddComponent<Canvas>();
  cv->overrideSorting = true;
  cv->sortingOrder = 10;
  panel->gameObject()->AddComponent<Image>();

  UIDrawList list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 1u);
  EXPECT_FLOAT_EQ(list.cmds[0].color.w, 0.5f);
  EXPECT_EQ(UISystem::Get().Raycast({640, 360}), nullptr);  // the group lets the pointer through

  // A group of its own that ignores its parents' shows the panel while the layer above is hidden.
  auto* own = panel->gameObject()->AddComponent<CanvasGroup>();
  // With the parents ignored, root's alpha of 0 no longer multiplies in and its blocksRaycasts no
  // longer applies, so the panel draws at 1 and takes the pointer.
  own->ignoreParentGroups = true;
  group->alpha = 0;
  list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.cmds.size(), 1u);
  EXPECT_FLOAT_EQ(list.cmds[0].color.w, 1);
  EXPECT_EQ(UISystem::Get().Raycast({640, 360}), panel->gameObject());
}

}  // namespace
}  // namespace wh::test
