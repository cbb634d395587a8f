// Remapping on the panel: "press a key" capture, conflicts, refusals, reset, and the bindings
// file written as players edit it by hand.
#include <fstream>
#include <sstream>

#include "settings/key_remap.h"
#include "settings_fixture.h"
#include "support/sdl_events.h"

namespace wh::test {
namespace {

// Only the scancode is filled in, so the bindings are exercised by the key's position, not by the
// character it types.
void SendKey(InputDevices& d, SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  d.HandleSdlEvent(e);
}
// Sends the press alone, without a release.
void SendPad(InputDevices& d, SDL_GameControllerButton b) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = static_cast<Uint8>(b);
  d.HandleSdlEvent(e);
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RemapTest : public SettingsTest {
 protected:
  // Every test begins in a paused game with the Controls section open; the frame lets its rows be
  // built before a test reads them.
  void SetUp() override {
    LoadKept();
    panel = OpenPanel();
    panel->ShowSection("Controls");
    Frames(1);
  }
  // Looked up on each call, not kept, because a restart brings a new engine and new devices.
  InputDevices& devices() { return engine->service<InputDevices>(); }
  // Presses a key (and lets it go) during a capture of `action`'s key.
  void CaptureKey(const char* action, SDL_Scancode sc) {
    // False asks for a key, true for a gamepad button. Press and release go in separate frames, so
    // the capture has taken the press before the release arrives.
    panel->Capture(action, false);
    Frames(1);
    SendKey(devices(), sc, true);
    Frames(1);
    SendKey(devices(), sc, false);
    Frames(1);
  }
  std::string Message() const { return panel->message->text; }
  void ResetAndCheck() {
    // Calls the reset by its registered name. Every action's keys and pad buttons are then
    // compared with fresh defaults, no conflict may remain, and the file on disk must still parse.
    TypeRegistry::Call(panel, "ResetBindings");
    Frames(1);
    Bindings d = Bindings::Defaults();
    for (const KeyRemap::Action& a : KeyRemap::Actions()) {
      EXPECT_EQ(KeyRemap::Keys(devices().bindings(), a), KeyRemap::Keys(d, a)) << a.label;
      EXPECT_EQ(KeyRemap::Pad(devices().bindings(), a), KeyRemap::Pad(d, a)) << a.label;
    }
    EXPECT_FALSE(KeyRemap::HasConflicts(devices().bindings()));
    EXPECT_NE(Message().find("back to the defaults"), std::string::npos) << Message();
    std::string err;
    EXPECT_TRUE(Bindings::Parse(ReadAll(devices().bindingsPath()), "b", &err)) << err;
  }
  // Points into the loaded scene, so it must not be used after a restart.
  SettingsPanel* panel = nullptr;
};

TEST_F(RemapTest, ACapturedKeyDrivesTheActionAndIsWrittenToTheBindingsFile) {
  CaptureKey("Interact", SDL_SCANCODE_R);
  EXPECT_EQ(panel->RowText("Interact"), "R");
  EXPECT_NE(Message().find("Interact: R"), std::string::npos) << Message();
  // The press that was captured reached no button.
  EXPECT_FALSE(engine->service<Input>().GetButton("Interact"));
  // The input layer answers the new key, and no longer the old one.
  Input& in = engine->service<Input>();
  // The capture is over, so the same key now counts as play input. GetButtonDown is read right
  // after the frame in which the press arrived, since it reports the press and not the holding.
  SendKey(devices(), SDL_SCANCODE_R, true);
  Frames(1);
  EXPECT_TRUE(in.GetButtonDown("Interact"));
  SendKey(devices(), SDL_SCANCODE_R, false);
  // R is released and the old key pressed before the same frame, so a true answer there could come
  // only from E.
  SendKey(devices(), SDL_SCANCODE_E, true);
  Frames(1);
  EXPECT_FALSE(in.GetButtonDown("Interact"));
  SendKey(devices(), SDL_SCANCODE_E, false);
  // Written, and read back as it was by the next start.
  std::string path = devices().bindingsPath();
  std::string err;
  auto b = Bindings::Parse(ReadAll(path), path, &err);
  ASSERT_TRUE(b) << err;
  EXPECT_EQ(b->button("Interact")->keys, std::vector<std::string>{"R"});
  // The new engine reads its bindings from the file, so this checks what was saved, not what was
  // in memory.
  Restart(true);
  EXPECT_EQ(engine->service<InputDevices>().bindings().button("Interact")->keys,
            std::vector<std::string>{"R"});
}

TEST_F(RemapTest, AMovementKeyReplacesTheFirstKeyAndKeepsTheArrows) {
  CaptureKey("Move forward", SDL_SCANCODE_Z);
  // A capture changes the first place in the list and leaves the rest: the arrow stays second, and
  // the row joins the two as "Z / Up".
  EXPECT_EQ(devices().bindings().axis("Vertical")->positive, (std::vector<std::string>{"Z", "Up"}));
  EXPECT_EQ(panel->RowText("Move forward"), "Z / Up");
}

TEST_F(RemapTest, PauseKeepsEscapeBesideANewKey) {
  CaptureKey("Pause", SDL_SCANCODE_P);
  // The new key takes the first place and Escape follows it, so a remap cannot take away the usual
  // way to pause.
  EXPECT_EQ(devices().bindings().button("Pause")->keys, (std::vector<std::string>{"P", "Escape"}));
}

TEST_F(RemapTest, AConflictIsShownOnBothRowsAndBothActionsAnswer) {
  // A key in use elsewhere is accepted with a message, not refused, and neither action loses it.
  CaptureKey("Drop", SDL_SCANCODE_C);  // C is Crouch's
  EXPECT_NE(Message().find("C is also on Crouch"), std::string::npos) << Message();
  // Asked from Crouch's side, while the message was given from Drop's, so the conflict is seen
  // both ways.
  EXPECT_EQ(KeyRemap::Conflicts(devices().bindings(), *KeyRemap::Find("Crouch")),
            std::vector<std::string>{"Drop"});
  // The red part of the colour is enough to tell the rows apart: the two in conflict must match,
  // and Torch, which has none, must differ from them.
  auto tint = [&](const char* row) {
    return Obj(std::string("HUD/PausePanel/SettingsPanel/Frame/Rows/") + row + "/Key")
        ->GetComponent<Image>()
        ->color;
  };
  EXPECT_EQ(tint("Drop").x, tint("Crouch").x);
  EXPECT_NE(tint("Drop").x, tint("Torch").x);
  ResetAndCheck();
}

TEST_F(RemapTest, KeysThatCannotBeBoundAreRefusedWithAMessage) {
  struct Refused {
    SDL_Scancode key;
    const char* says;
  };
  for (Refused r : {Refused{SDL_SCANCODE_F11, "F11 switches fullscreen"},
                    Refused{SDL_SCANCODE_F3, "developer tools"}}) {
    CaptureKey("Torch", r.key);
    EXPECT_NE(Message().find(r.says), std::string::npos) << Message();
    // Checked after each refusal: Torch still has its default F alone.
    EXPECT_EQ(devices().bindings().button("Torch")->keys, std::vector<std::string>{"F"});
  }
  // Escape cancels the capture and changes nothing.
  CaptureKey("Torch", SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Message(), "Nothing changed");
  // Escape is also a pause key, so the capture has to consume the press before it reaches the
  // pause action.
  EXPECT_TRUE(gc->pause) << "Escape in a capture does not resume the game";
  EXPECT_EQ(devices().bindings().button("Torch")->keys, std::vector<std::string>{"F"});
}

TEST_F(RemapTest, AGamepadButtonIsCapturedAndTheBackButtonRefused) {
  panel->Capture("Torch", true);
  Frames(1);
  SendPad(devices(), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  Frames(1);
  EXPECT_EQ(devices().bindings().button("Torch")->gamepad,
            std::vector<std::string>{"rightshoulder"});
  // RefusePad holds a value when the button is refused and is empty when it may be bound. It is
  // asked directly here, without a capture.
  EXPECT_EQ(KeyRemap::RefusePad("back").has_value(), true);
  EXPECT_EQ(KeyRemap::RefusePad("guide").has_value(), true);
}

TEST_F(RemapTest, ResetBringsBackTheDefaultsAndKeepsTheLookSpeeds) {
  // Works on a copy, which takes effect through SaveBindings. The sensitivity must outlast a reset
  // that restores the keys.
  Bindings b = devices().bindings();
  b.mouseSensitivity = 0.3f;
  devices().SaveBindings(b);
  // One button action and one movement direction are changed, so the reset has to restore both
  // kinds of binding.
  CaptureKey("Interact", SDL_SCANCODE_R);
  CaptureKey("Move back", SDL_SCANCODE_X);
  ResetAndCheck();
  EXPECT_EQ(devices().bindings().mouseSensitivity, 0.3f);
}

// Needs no scene or engine, hence a plain TEST with a folder of its own.
TEST(BindingsFile, AHandEditedFileStillLoadsAsBefore) {
  TempDir dir;
  std::string path = dir.path() + "/bindings.json";
  // The unnamed stream closes at the end of this statement, so the text is on disk before it is
  // loaded. Its // remarks are part of the test: a hand-edited file may hold them.
  std::ofstream(path) << R"(// mine
{ "buttons": { "Interact": { "keys": ["R", "Return"] } },  // the rest as it comes
  "axes": { "Vertical": { "positive": ["I"], "negative": ["K"], "gamepad": "lefty", "invertGamepad": true } },
  "deadZone": 0.3 })";
  Bindings b = Bindings::LoadOrCreate(path);
  EXPECT_EQ(b.button("Interact")->keys, (std::vector<std::string>{"R", "Return"}));
  // An action named in the file is taken as written there: Interact lists keys and no gamepad, so
  // it has no pad button. Crouch is not named and keeps its default C.
  EXPECT_TRUE(b.button("Interact")->gamepad.empty());
  EXPECT_EQ(b.button("Crouch")->keys, std::vector<std::string>{"C"});
  EXPECT_EQ(b.axis("Vertical")->positive, std::vector<std::string>{"I"});
  EXPECT_EQ(b.deadZone, 0.3f);
  // What remapping writes is read back the same.
  std::string err;
  // Goes from bindings to JSON text and back without touching the file. Crouch takes V, and
  // Interact's two hand-written keys must come through unchanged.
  auto again =
      Bindings::Parse(KeyRemap::BindKey(b, *KeyRemap::Find("Crouch"), "V").ToJson(), path, &err);
  ASSERT_TRUE(again) << err;
  EXPECT_EQ(again->button("Crouch")->keys, std::vector<std::string>{"V"});
  EXPECT_EQ(again->button("Interact")->keys, (std::vector<std::string>{"R", "Return"}));
}

}  // namespace
}  // namespace wh::test
