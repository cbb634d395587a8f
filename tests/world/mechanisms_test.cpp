// The small mechanisms: the cage, objects turned by the pointer, the hit and scream, the fader
// that removes itself, the show/hide relays, the button group, the consent toggle, and the face of
// a puzzle tile sliding into place.
#include <gtest/gtest.h>

#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "menu/toggle_on_off.h"
#include "platform/animation/animation.h"
#include "platform/animation/tween_animation.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "support/engine_fixture.h"
#include "world/activatebtns.h"
#include "world/cage_mover.h"
#include "world/canvas_group_enable_disable.h"
#include "world/destroy_fader.h"
#include "world/enable_disable.h"
#include "world/mouse_drag_rotate.h"
#include "world/rotate_object.h"
#include "world/tile_slide.h"

namespace wh::test {
namespace {

// Gives each test a GameController and a SoundManager whose source and "button_click" clip are
// already wired, so a mechanism's click can be counted through audio().PlayedCount. SetUp runs no
// frame itself, which leaves a test free to fill in its component's fields before the first Frames
// call.
class MechanismsTest : public EngineTest {
 protected:
  void SetUp() override {
    Make("Registry")->AddComponent<GameController>();
    GameObject* s = Make("Sound");
    auto* source = s->AddComponent<AudioSource>();
    sound = s->AddComponent<SoundManager>();
    sound->ref_audio = source;
    sound->ButtonSound = AudioClip::Load("button_click");
  }
  Audio& audio() { return engine->service<Audio>(); }
  float Yaw(GameObject* o) { return o->transform.eulerAngles().y; }
  SoundManager* sound = nullptr;
};

TEST_F(MechanismsTest, TheCageClicksStopsItsOwnAnimationAndPlaysItsBodysTween) {
  GameObject* cage = Make("Cage");
  auto* idle = cage->AddComponent<Animation>();
  auto* mover = cage->AddComponent<CageMover>();
  GameObject* body = Make("Bars", cage);
  auto* tween = body->AddComponent<TweenAnimation>();
  // With autoPlay off, the frame below leaves the tween at rest, so the later isPlaying() can be
  // put down to MoveCage.
  tween->autoPlay = false;
  // A relative point is an offset from where the body stands: it starts at local y 0, so the
  // single point brings it to 0 + 1.2.
  tween->relative = true;
  tween->points = {{0, 1.2f, 0}};
  tween->duration = 1;
  mover->cageBody = body;
  Frames(1);
  EXPECT_FALSE(tween->isPlaying());
  mover->MoveCage();
  EXPECT_EQ(audio().PlayedCount("button_click"), 1);
  EXPECT_FALSE(idle->enabled());
  EXPECT_TRUE(tween->isPlaying());
  // Longer than the tween's duration of 1 s, so the position read next is the end of the move and
  // not a point along it.
  Seconds(1.2f);
  EXPECT_NEAR(body->transform.localPosition().y, 1.2f, 1e-4f);
}

TEST_F(MechanismsTest, RotateObjectTurnsByMouseXAndFrameTime) {
  GameObject* model = Make("Model");
  auto* turn = model->AddComponent<RotateObject>();
  turn->horizontalSpeed = 3;
  Frames(1);
  Input::Get().SetAxis("Mouse X", 10);
  // The axis keeps the value it was given, so each of the six frames turns the model by 0.5
  // degrees: 6 x 0.5 = 3.
  Frames(6);
  // 3 x 10 x 1/60 degrees a frame, about its own up axis.
  EXPECT_NEAR(Yaw(model), 3.f, 0.01f);
  EXPECT_NEAR(model->transform.eulerAngles().x, 0.f, 0.01f);
  // Mouse X is still 10 here. The turn stops because scaled frame time is a factor in it, not
  // because the input went away.
  engine->timeScale = 0;
  Frames(3);
  EXPECT_NEAR(Yaw(model), 3.f, 0.01f) << "no frame time, no turn";
}

TEST_F(MechanismsTest, TheHitShowsTheBloodAtOnceAndTheScreamFollowsHalfASecondLater) {
  GameObject* model = Make("Model");
  // Away from the origin, so the position checks below can tell a sound placed at the model from
  // one left at the default place.
  model->transform.SetPosition({2, 0, 1});
  auto* effect = model->AddComponent<RotateObject>();
  GameObject* blood = Make("Blood");
  blood->SetActive(false);
  effect->bloodImage = blood;
  effect->hitSound = AudioClip::Load("hit");
  effect->screamingSound = AudioClip::Load("death_cry");
  Frames(1);
  effect->EnableUI();
  EXPECT_TRUE(blood->activeSelf());
  EXPECT_EQ(audio().PlayedCount("hit"), 1);
  // Has to be an ASSERT: back() on an empty history would be undefined.
  ASSERT_FALSE(audio().history().empty());
  EXPECT_EQ(audio().history().back().position, (Vec3{2, 0, 1}));
  // Together with the 0.1 s that follows, this brackets the delay: silent at 0.45 s, played by
  // 0.55 s.
  Seconds(0.45f);
  EXPECT_EQ(audio().PlayedCount("death_cry"), 0);
  Seconds(0.1f);
  EXPECT_EQ(audio().PlayedCount("death_cry"), 1);
  EXPECT_EQ(audio().history().back().position, (Vec3{2, 0, 1}));
}

TEST_F(MechanismsTest, TheHitWithoutABloodImageStopsThereAndSaysSo) {
  auto* effect = Make("Model")->AddComponent<RotateObject>();
  effect->hitSound = AudioClip::Load("hit");
  Frames(1);
  // bloodImage was left unset. The count of 0 below fixes the order inside EnableUI: the image is
  // touched before the hit sound plays, so a missing image leaves no half-done effect.
  EXPECT_THROW(effect->EnableUI(), MissingReferenceError);
  EXPECT_EQ(audio().PlayedCount("hit"), 0);
}

// The camera at the origin looks along +Z at a box 3 m ahead, which turns a truck elsewhere; at
// the frame rate of the parameter.
class DragTest : public MechanismsTest, public ::testing::WithParamInterface<int> {
 protected:
  // The frame time is passed in when an engine is constructed, so the one the fixture already
  // holds is dropped and another built at the parameter's rate. MechanismsTest::SetUp must come
  // after that, because it makes its objects in the current engine and keeps a raw pointer to one
  // of them.
  void SetUp() override {
    engine.reset();
    EngineOptions o;
    o.frameTime = 1.f / static_cast<float>(GetParam());
    engine = std::make_unique<Engine>(o);
    MechanismsTest::SetUp();
    Make("Camera")->AddComponent<Camera>();
    GameObject* box = Make("Handle");
    box->transform.SetPosition({0, 0, 3});
    box->AddComponent<BoxCollider>()->size = {1, 1, 1};
    drag = box->AddComponent<MouseDragRotate>();
    truck = Make("Truck");
    // The truck stands apart from the handle and starts at yaw 30. A turn about the handle instead
    // of its own pivot would therefore move it, and a turn in the wrong direction would show as a
    // yaw above 30.
    truck->transform.SetPositionAndRotation({5, 0, 2}, Euler(0, 30, 0));
    drag->activeTruck = truck;
    drag->rotationSpeed = 0.5f;
    Frames(1);
  }
  // Queues the event without handling it, so a test runs at least one frame before it looks for
  // the effect. Press and release carry the same pointer id, -1.
  void Pointer(PointerEvent::Phase phase, Vec2 at) { Input::Get().QueuePointer({phase, -1, at}); }
  // The handle sits straight ahead of the camera, so a ray through this point meets its collider.
  Vec2 centre() const { return UISystem::ScreenSize() * 0.5f; }
  MouseDragRotate* drag = nullptr;
  GameObject* truck = nullptr;
};

TEST_P(DragTest, APressOnItsColliderTurnsTheTruckAboutTheDownwardAxisUntilRelease) {
  // A tenth of a second of frames.
  const int tenth = GetParam() / 10;
  Input::Get().SetAxis("Mouse X", 4);
  Frames(2);
  EXPECT_NEAR(Yaw(truck), 30.f, 0.01f) << "no press, no turn";
  Pointer(PointerEvent::Phase::Down, centre());
  // That is 3, 6 or 12 frames at 30, 60 or 120 a second. Each covers 0.1 s, or six 60ths, at 2
  // degrees apiece: 12 degrees in all, taking the yaw from 30 to 18.
  Frames(tenth);
  EXPECT_TRUE(drag->dragging());
  // 4 x 0.5 degrees a 60th of a second, about the downward axis: the yaw falls, by as much at
  // any frame rate.
  EXPECT_NEAR(Yaw(truck), 18.f, 0.01f);
  EXPECT_EQ(truck->transform.position(), (Vec3{5, 0, 2})) << "it turns about its own pivot";
  // Let go 300 pixels from where the press began: the end of a drag must not depend on the pointer
  // still being there. The axis stays at 4, so the unchanged yaw afterwards is due to the release.
  Pointer(PointerEvent::Phase::Up, centre() + Vec2{300, 0});
  Frames(2);
  EXPECT_FALSE(drag->dragging());
  EXPECT_NEAR(Yaw(truck), 18.f, 0.01f);
}

TEST_P(DragTest, APressBesideItsColliderDoesNothing) {
  // A live axis makes the test mean something: had the press wrongly begun a drag, the yaw would
  // leave 30.
  Input::Get().SetAxis("Mouse X", 4);
  Pointer(PointerEvent::Phase::Down, centre() + Vec2{400, 0});
  Frames(3);
  EXPECT_FALSE(drag->dragging());
  EXPECT_NEAR(Yaw(truck), 30.f, 0.01f);
}

// Rates added here must be multiples of 10, or a tenth of a second is no whole number of frames.
// At 25, tenth would be 2 frames, or 0.08 s, and the yaw would stop near 20.4 instead of 18.
INSTANTIATE_TEST_SUITE_P(FramesPerSecond, DragTest, ::testing::Values(30, 60, 120),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(MechanismsTest, DestroyFaderRemovesItsObjectAtTheEndOfTheFrame) {
  GameObject* o = Make("Fader");
  auto* fader = o->AddComponent<DestroyFader>();
  // The raw pointer cannot tell whether its object still exists; this handle tests false once the
  // object is gone.
  Ref<GameObject> handle(o);
  Frames(1);
  fader->DestroyFadingObj();
  EXPECT_TRUE(handle);
  Frames(1);
  EXPECT_FALSE(handle);
}

TEST_F(MechanismsTest, EnableDisableFiresOnShowAndHide) {
  GameObject* o = Make("Relay");
  // Hidden before the relay is added, so the SetActive(true) below is a real change from hidden to
  // shown, with both listeners already in place.
  o->SetActive(false);
  auto* relay = o->AddComponent<EnableDisable>();
  int shown = 0, hidden = 0;
  relay->onEnable.AddListener([&] { ++shown; });
  relay->onDisable.AddListener([&] { ++hidden; });
  o->SetActive(true);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 0);
  o->SetActive(false);
  EXPECT_EQ(hidden, 1);
  // Switched off while the object is hidden, so the next show activates the object but finds the
  // component disabled.
  relay->SetEnabled(false);
  o->SetActive(true);
  EXPECT_EQ(shown, 1) << "a disabled relay fires nothing";
}

// Each flag governs one half of the relay: onlyEnable lets showing the object write alpha 0,
// onlyDisable lets hiding it write alpha 1. They do not exclude each other. With both set the
// groups go 0.5, 0, 1; with onlyEnable alone they go to 0 and stay there.
struct GroupCase {
  bool onlyEnable, onlyDisable;
  float alphaShown, alphaHidden;  // after the object is shown, after it is hidden again
};
class GroupRelay : public MechanismsTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupRelay, GroupsVanishWhileShownAndComeBackWhenHidden) {
  const GroupCase& c = GetParam();
  std::vector<CanvasGroup*> groups;
  for (const char* n : {"HUD", "Joystick"}) {
    auto* g = Make(n)->AddComponent<CanvasGroup>();
    g->alpha = 0.5f;  // neither state: shows what was written
    groups.push_back(g);
  }
  GameObject* o = Make("Overlay");
  o->SetActive(false);
  auto* relay = o->AddComponent<CanvasGroupEnableDisable>();
  relay->OnlyEnable = c.onlyEnable;
  relay->OnlyDisable = c.onlyDisable;
  relay->canvas = {groups[0], groups[1]};
  auto expect = [&](float alpha, const char* when) {
    for (CanvasGroup* g : groups) {
      EXPECT_EQ(g->alpha, alpha) << when;
      // An alpha still at 0.5 means the relay wrote nothing, so there is no expected value for the
      // two input flags. At 0 or 1 they must agree with it: hidden groups take no input, shown
      // ones do.
      if (alpha == 0.5f) continue;
      EXPECT_EQ(g->interactable, alpha == 1.f) << when;
      EXPECT_EQ(g->blocksRaycasts, alpha == 1.f) << when;
    }
  };
  o->SetActive(true);
  expect(c.alphaShown, "shown");
  o->SetActive(false);
  expect(c.alphaHidden, "hidden");
}

INSTANTIATE_TEST_SUITE_P(Flags, GroupRelay,
                         ::testing::Values(GroupCase{true, true, 0, 1},
                                           GroupCase{true, false, 0, 0},
                                           GroupCase{false, true, 0.5f, 1},
                                           GroupCase{false, false, 0.5f, 0.5f}),
                         [](const auto& info) {
                           return std::string(info.param.onlyEnable ? "OnlyEnable" : "NotEnable") +
                                  (info.param.onlyDisable ? "OnlyDisable" : "NotDisable");
                         });

TEST_F(MechanismsTest, ActivatebtnsShowsItsButtons) {
  GameObject* buttons = Make("Buttons");
  buttons->SetActive(false);
  auto* show = Make("Intro")->AddComponent<Activatebtns>();
  show->Btns = buttons;
  show->EnableBtnz();
  EXPECT_TRUE(buttons->activeSelf());
  // A second call on buttons already shown must leave them shown, which sets this apart from a
  // toggle.
  show->EnableBtnz();
  EXPECT_TRUE(buttons->activeSelf());
}

TEST_F(MechanismsTest, EachToggleClickFlipsTheTickAndTheAcceptButtonFromTheirOwnStates) {
  GameObject* tick = Make("Tick");
  auto* accept = Make("Accept")->AddComponent<Button>();
  auto* toggle = Make("Privacy")->AddComponent<toggleOnOff>();
  toggle->myToggle = tick;
  toggle->accepted = accept;
  // Out of step on purpose: each is flipped from where it is, not set from the other.
  accept->interactable = true;
  toggle->ToggleClicked();
  EXPECT_FALSE(tick->activeSelf());
  EXPECT_FALSE(accept->interactable);
  // The second click brings both back to where they began, so code that merely switched them off
  // would fail here.
  toggle->ToggleClicked();
  EXPECT_TRUE(tick->activeSelf());
  EXPECT_TRUE(accept->interactable);
}

TEST_F(MechanismsTest, ATileFaceSlidesIntoPlaceWhenItsBlockJumps) {
  GameObject* block = Make("Block");
  GameObject* face = Make("Face", block);
  face->transform.SetLocalPosition({0, 0, -0.02f});
  auto* slide = face->AddComponent<TileSlide>();
  slide->slideSound = AudioClip::Load("button_click");
  block->transform.SetPosition({1, 0, 0});  // placed before the first frame: no slide
  // Lets the face settle at the block's starting place, so that the next change of position counts
  // as a jump.
  Frames(2);
  EXPECT_FALSE(slide->sliding());
  EXPECT_EQ(audio().PlayedCount("button_click"), 0);
  block->transform.SetPosition({1.25f, 0, 0});
  Frames(1);
  EXPECT_TRUE(slide->sliding());
  EXPECT_EQ(audio().PlayedCount("button_click"), 1);
  // The block itself is already at 1.25. The face is held back in world space, so its x must lie
  // strictly between the old slot and the new one.
  float x = face->transform.position().x;
  EXPECT_GT(x, 1.f);
  EXPECT_LT(x, 1.25f) << "drawn between the slots in the frame of the jump";
  Seconds(0.2f);
  EXPECT_FALSE(slide->sliding());
  // At rest the face is back at its own local offset from the block: x is 1.25 + 0 and z is 0 -
  // 0.02.
  Vec3 rest = face->transform.position();
  EXPECT_NEAR(rest.x, 1.25f, 1e-5f);
  EXPECT_NEAR(rest.z, -0.02f, 1e-5f);
}

}  // namespace
}  // namespace wh::test
