#pragma once
// The settings panel: Audio, Controls (with the key and gamepad remapping), Display and
// Accessibility. Rows are built from the settings and the remappable actions; every change is
// applied and stored at once. Opened from the pause panel's Settings button, and by any menu
// that carries the prefab (Open; onClose tells the menu it was closed).
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "settings/game_settings.h"

namespace wh {

class Button;
class RectTransform;
class Text;

class SettingsPanel : public Component {
 public:
  Ref<RectTransform> frame;  // sized to the screen it is shown on
  Ref<GameObject> rows;      // where the rows of a section go
  Ref<Text> message;         // capture prompts, refusals and conflicts
  std::vector<Ref<Button>> tabs;
  Ref<GameObject> resetButton;  // shown with the controls
  // Canvas units kept free at the bottom (x) and the top (y), for the banners of the scene.
  Vec2 keepClear{0, 0};
  EventList onClose;
  std::string section = "Audio";

  static constexpr const char* kSections[] = {"Audio", "Controls", "Display", "Accessibility"};

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Open();
  void Close();
  void ShowSection(std::string name);
  void ResetBindings();
  // Starts the "press a key" capture for an action's key (pad false) or gamepad button.
  void Capture(std::string action, bool pad);

  // The settings as the panel shows them.
  const GameSettings& settings() const { return settings_; }
  // What a row shows: the text of its control ("80 %", "E / Left Shift", "On").
  std::string RowText(const std::string& label) const;
  // Changes one setting as its control would.
  void Set(const std::string& key, float value);

 private:
  struct Row {
    std::string label;
    Ref<GameObject> object;
    Ref<Text> value, pad;
    Ref<Button> keyButton, padButton;
  };
  Row NewRow(const std::string& name, const std::string& label);
  void Build();
  void Layout();
  void Refresh();
  void Say(const std::string& text, Color color);
  void Captured(const std::string& name);
  GameObject* AddButton(GameObject* parent, const char* name, Vec2 size, Vec2 pos,
                        const std::string& text, Text** label);

  GameSettings settings_;
  std::vector<Row> rows_;
  std::string capturing_;  // the action waiting for a key
  bool capturingPad_ = false;
  float laidW_ = -1, laidH_ = -1;
  std::string laidSection_;
};

}  // namespace wh
