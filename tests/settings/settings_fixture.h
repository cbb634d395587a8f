#pragma once
// The gameplay spine scene with the settings applied, and the process-wide values the settings
// change put back after each test.
#include "gameplay/gameplay_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/input/devices.h"
#include "settings/settings_applier.h"
#include "settings/settings_panel.h"

namespace wh::test {

class SettingsTest : public GameplayTest {
 protected:
  SettingsTest() { Reset(); }
  ~SettingsTest() override { Reset(); }
  static void Reset() {
    AudioListener::volume = AudioListener::musicVolume = AudioListener::effectsVolume = 1;
    AudioListener::pause = false;
    Application::targetFrameRate = 60;
    Screen::fullScreen = false;
    UISystem::SetScreenSize(1280, 720);
  }
  // Loads the scene over the data folder's preferences (kept across Restart).
  void LoadKept(int choice = 1) {
    Restart(true);
    Load("true", choice);
    Frames(2);
    applier = Obj("Game")->GetComponent<SettingsApplier>();
    ASSERT_TRUE(applier);
  }
  // The settings panel, opened from the pause panel as a player does.
  SettingsPanel* OpenPanel() {
    if (!gc->pause) gc->PauseGame();
    Frames(1);
    GameObject* p = Obj("HUD/PausePanel/SettingsPanel");
    TypeRegistry::Call(p->GetComponent<SettingsPanel>(), "Open");
    Frames(1);
    return p->GetComponent<SettingsPanel>();
  }
  int Warnings(const std::string& part) const {
    int n = 0;
    for (auto& l : log->lines)
      if (l.level == LogLevel::Warning && l.text.find(part) != std::string::npos) ++n;
    return n;
  }
  SettingsApplier* applier = nullptr;
};

}  // namespace wh::test
