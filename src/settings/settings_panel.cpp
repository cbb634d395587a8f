/*
 * Builds the settings panel's rows at run time and keeps them in step with what is in force.
 * Update compares the section and the parent's size with what was last laid out, and calls Build
 * and Layout when they differ. A control's change goes through Set, to the scene's SettingsApplier
 * or, without one, straight to the store, and Refresh then redraws the rows. Rebinding runs over
 * several frames: Capture starts listening, Update polls, and Captured checks and saves the
 * result. Rows are tied to settings and actions by their label, so labels act as keys here.
 */
#include "settings/settings_panel.h"

#include <algorithm>

#include "gameplay/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/input/devices.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"
#include "platform/ui/ui_system.h"
#include "settings/key_remap.h"
#include "settings/settings_applier.h"

namespace wh {

WH_COMPONENT(SettingsPanel) {
  t.Field("frame", &SettingsPanel::frame)
      .Field("rows", &SettingsPanel::rows)
      .Field("message", &SettingsPanel::message)
      .Field("tabs", &SettingsPanel::tabs)
      .Field("resetButton", &SettingsPanel::resetButton)
      .Field("keepClear", &SettingsPanel::keepClear)
      .Field("onClose", &SettingsPanel::onClose)
      .Field("section", &SettingsPanel::section)
      .Op("Open", &SettingsPanel::Open)
      .Op("Close", &SettingsPanel::Close)
      .Op("ShowSection", &SettingsPanel::ShowSection)
      .Op("ResetBindings", &SettingsPanel::ResetBindings);
}

namespace {

// The first colours text, the next four tint the plates of buttons and tabs, and the last three
// colour the message line.
const Color kText{0.92f, 0.9f, 0.84f, 1};
const Color kPlate{0.27f, 0.25f, 0.26f, 1};
const Color kChosen{0.5f, 0.2f, 0.16f, 1};
const Color kOn{0.2f, 0.36f, 0.26f, 1};
const Color kConflict{0.62f, 0.42f, 0.1f, 1};
const Color kGood{0.62f, 0.86f, 0.6f, 1};
const Color kWarn{0.95f, 0.72f, 0.35f, 1};
const Color kBad{0.95f, 0.45f, 0.38f, 1};

// An empty list gives a dash, so an action with nothing bound still shows something.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (auto& s : v) out += (out.empty() ? "" : " / ") + s;
  return out.empty() ? "–" : out;
}

// Gamepad buttons as their caps are printed.
std::string PadName(const std::string& n) {
  static const std::pair<const char*, const char*> names[] = {{"a", "A"},
                                                              {"b", "B"},
                                                              {"x", "X"},
                                                              {"y", "Y"},
                                                              {"back", "Back"},
                                                              {"guide", "Guide"},
                                                              {"start", "Start"},
                                                              {"leftstick", "L3"},
                                                              {"rightstick", "R3"},
                                                              {"leftshoulder", "LB"},
                                                              {"rightshoulder", "RB"},
                                                              {"dpup", "D-pad up"},
                                                              {"dpdown", "D-pad down"},
                                                              {"dpleft", "D-pad left"},
                                                              {"dpright", "D-pad right"}};
  for (auto& [sdl, shown] : names)
    if (n == sdl) return shown;
  // A name outside the table is shown as it came.
  return n;
}

}  // namespace

// Read afresh: the pause panel's Apply may have stored a volume or a sensitivity meanwhile.
void SettingsPanel::OnEnable() {
  settings_ = GameSettings::Load(PreferencesStore::Get());
  if (SettingsApplier* a = SettingsApplier::current()) {
    // The stored difficulty can differ from the one the scene runs with. Keeping the applier's
    // value means a later Change of some other setting does not bring a new difficulty with it.
    settings_.difficulty = a->settings.difficulty;  // the one this game was started with
    a->settings = settings_;
  }
  // Update compares this with `section`, so clearing it forces a Build and a Layout even when the
  // panel reopens on the section it showed last.
  laidSection_.clear();
}

// Drops a pending capture together with the panel, so that a key pressed after it is hidden is not
// taken for a binding.
void SettingsPanel::OnDisable() {
  if (!capturing_.empty())
    if (auto* d = engine().findService<InputDevices>()) d->CancelCapture();
  capturing_.clear();
}

void SettingsPanel::Open() {
  GameController::ClickSound();
  gameObject()->SetActive(true);
  Say("", kText);
}

// Listeners of onClose run after the panel has been set inactive, so a menu can show itself again
// from there.
void SettingsPanel::Close() {
  GameController::ClickSound();
  gameObject()->SetActive(false);
  onClose.Invoke();
}

// Only records the name: the next Update sees that it differs from laidSection_ and rebuilds the
// rows. Choosing the section already shown rebuilds nothing.
void SettingsPanel::ShowSection(std::string name) {
  GameController::ClickSound();
  section = std::move(name);
  Say("", kText);
}

void SettingsPanel::Say(const std::string& text, Color color) {
  if (!message) return;
  message->text = text;
  message->color = color;
}

// An unknown key or a value the setting does not accept changes nothing.
void SettingsPanel::Set(const std::string& key, float value) {
  const SettingInfo* e = FindSetting(key);
  if (!e || !e->Accepts(value)) return;
  // The change is made on a copy, because Store needs the old and the new values side by side to
  // write just what differs.
  GameSettings s = settings_;
  e->Set(s, value);
  if (SettingsApplier* a = SettingsApplier::current()) {
    a->Change(s);
  } else {
    SettingsApplier::Store(settings_, s);
    SettingsApplier::ApplyGlobal(s);
  }
  settings_ = s;
  Refresh();
}

// Gives the text as of the last Refresh, and an empty string when no row of the section on show
// has that label.
std::string SettingsPanel::RowText(const std::string& label) const {
  for (const Row& r : rows_)
    if (r.label == label && r.value) return r.value->text;
  return {};
}

void SettingsPanel::Update() {
  Rect parent =
      frame && frame->transform().parent()
          ? frame->transform().parent()->gameObject()->GetComponent<RectTransform>()->rect()
          : Rect{};
  // Build comes before Layout, which places the rows Build made. laidSection_ is updated after
  // both, since both tests need its old value.
  if (section != laidSection_) Build();
  if (parent.width != laidW_ || parent.height != laidH_ || section != laidSection_) Layout();
  laidSection_ = section;
  if (capturing_.empty()) return;
  // The answer comes some frames after Capture asked for it, so it is polled for while an action
  // is waiting.
  if (std::optional<std::string> got = engine().service<InputDevices>().TakeCaptured())
    Captured(*got);
}

// For the controls of a row, `size` and `pos` are only starting values that Layout replaces.
// `label`, when given, receives the Text so that the caller can keep it for Refresh.
GameObject* SettingsPanel::AddButton(GameObject* parent, const char* name, Vec2 size, Vec2 pos,
                                     const std::string& text, Text** label) {
  GameObject* o = engine().CreateObject(name, parent);
  PlaceRect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
  auto* img = o->AddComponent<Image>();
  img->sprite = UISystem::Get().sprite("builtin:panel");
  img->color = kPlate;
  o->AddComponent<Button>();
  GameObject* l = AddRectChild(o, "Label", {0, 0}, {1, 1});
  Text* t = AddLabel(l, text, 19);
  t->color = kText;
  if (label) *label = t;
  return o;
}

// A row under `rows` named `name`, with its label on the left; the caller adds its control.
SettingsPanel::Row SettingsPanel::NewRow(const std::string& name, const std::string& label) {
  Row r;
  r.label = label;
  GameObject* o = engine().CreateObject(name, rows.get());
  PlaceRect(o, {0.5f, 1}, {0.5f, 1});
  r.object = o;
  // The label must be the row's first child and the control its second: Layout finds both by
  // index.
  GameObject* l = AddRectChild(o, "Label", {0, 0}, {0, 1});
  AddLabel(l, label, 20, TextAnchor::MiddleLeft)->color = kText;
  return r;
}

// The rows of the section: one per setting shown there, then (Controls) one per action.
void SettingsPanel::Build() {
  for (Row& r : rows_)
    if (r.object) engine().Destroy(r.object.get());
  rows_.clear();
  if (!rows) return;
  for (const SettingInfo& e : AllSettings()) {
    if (section != e.section || e.shown == SettingInfo::Shown::Hidden) continue;
    // The label is how Refresh finds the setting again; the key names the object and is what the
    // listeners pass to Set.
    Row r = NewRow(e.key, e.label);
    GameObject* o = r.object.get();
    std::string key = e.key;
    if (e.shown == SettingInfo::Shown::Slider) {
      GameObject* so = engine().CreateObject("Slider", o);
      PlaceRect(so, {1, 0.5f}, {1, 0.5f});
      auto* sl = so->AddComponent<Slider>();
      sl->minValue = e.min;
      sl->maxValue = e.max;
      sl->wholeNumbers =
          e.format == SettingInfo::Format::Whole || e.format == SettingInfo::Format::Degrees;
      AddSliderParts(*sl);
      // Set silently and before the listener is added, so that building a row does not pass
      // through Set and store a value.
      sl->SetValueWithoutNotify(e.Get(settings_));
      sl->onValueChanged.AddListener([this, key](float v) { Set(key, v); });
      // The row writes the value itself, in the setting's own terms (degrees, times, percent).
      r.value = sl->valueText;
      sl->valueText = {};
    } else {
      Text* t = nullptr;
      GameObject* b = AddButton(o, "Value", {200, 38}, {0, 0}, "", &t);
      b->GetComponent<Button>()->onClick.AddListener([this, key] {
        GameController::ClickSound();
        const SettingInfo* s = FindSetting(key);
        if (!s) return;
        float v = s->Get(settings_);
        // A setting without a list of choices is a switch: any value but 0 turns to 0, and 0 turns
        // to 1.
        if (s->choices.empty()) {
          Set(key, v != 0 ? 0.f : 1.f);
          return;
        }
        // Steps to the next choice and wraps round: with three choices, index 2 leads to (2 + 1) %
        // 3 = 0. A value that is not in the list goes to the first choice.
        auto it = std::find(s->choices.begin(), s->choices.end(), v);
        size_t n = it == s->choices.end() ? 0 : (it - s->choices.begin() + 1) % s->choices.size();
        Set(key, s->choices[n]);
      });
      r.value = t;
    }
    rows_.push_back(r);
  }
  if (section == "Controls") {
    for (const KeyRemap::Action& a : KeyRemap::Actions()) {
      Row r = NewRow(a.label, a.label);
      GameObject* o = r.object.get();
      std::string label = a.label;
      Text* kt = nullptr;
      GameObject* kb = AddButton(o, "Key", {160, 38}, {0, 0}, "", &kt);
      kb->GetComponent<Button>()->onClick.AddListener([this, label] { Capture(label, false); });
      r.value = kt;
      r.keyButton = kb->GetComponent<Button>();
      // An action without a gamepad button gets no second control; `pad` and `padButton` stay
      // null, and Layout gives the key button the full width.
      if (*a.button) {
        Text* pt = nullptr;
        GameObject* pb = AddButton(o, "Pad", {120, 38}, {0, 0}, "", &pt);
        pb->GetComponent<Button>()->onClick.AddListener([this, label] { Capture(label, true); });
        r.pad = pt;
        r.padButton = pb->GetComponent<Button>();
      }
      rows_.push_back(r);
    }
  }
  bool controls = section == "Controls";
  if (resetButton) resetButton->SetActive(controls);
  // Back sits in the middle unless Reset is beside it.
  if (frame)
    if (GameObject* back = frame->gameObject()->Find("Back"))
      if (auto* br = back->GetComponent<RectTransform>())
        br->anchoredPosition.x = controls && resetButton ? 125.f : 0.f;
  for (auto& t : tabs)
    if (t) {
      // A tab is matched to its section by its object's name, so the two must stay equal for the
      // open tab to be highlighted.
      std::string n = t->gameObject()->name;
      if (Image* i = t->GetComponent<Image>()) i->color = n == section ? kChosen : kPlate;
    }
  Refresh();
}

// Fits the frame to the screen, then the rows to the frame: two columns where one would not fit.
void SettingsPanel::Layout() {
  if (!frame) return;
  RectTransform* parent =
      frame->transform().parent()
          ? frame->transform().parent()->gameObject()->GetComponent<RectTransform>()
          : nullptr;
  if (!parent) return;
  float pw = parent->rect().width, ph = parent->rect().height;
  // Update compares the parent's size with these. They start at -1, which no real size equals, so
  // the first Update lays out.
  laidW_ = pw;
  laidH_ = ph;
  bool portrait = ph > pw;
  // keepClear.x is kept free at the bottom and keepClear.y at the top. With a height of 1080 and
  // keepClear {60, 20}, 976 units are free, and the frame is raised by (60 - 20) / 2 = 20.
  float free = ph - 24 - keepClear.x - keepClear.y;
  float w = std::min(pw - 24, 1120.f), h = std::min(free, portrait ? 1240.f : 690.f);
  frame->sizeDelta = {w, h};
  frame->anchoredPosition = {0, (keepClear.x - keepClear.y) / 2};
  // Tabs across the top, under the title.
  float tabW = std::min((w - 48) / 4 - 8, 220.f);
  for (size_t n = 0; n < tabs.size(); ++n)
    if (tabs[n]) {
      auto* rt = tabs[n]->GetComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0.5f, 1};
      rt->sizeDelta = {tabW, 50};
      // Subtracting 1.5 centres four tabs: at a width of 220 they sit at -342, -114, 114 and 342.
      rt->anchoredPosition = {(static_cast<float>(n) - 1.5f) * (tabW + 8), -112};
    }
  float top = 150, bottom = 130;
  float areaH = h - top - bottom;
  const float rowH = portrait ? 58 : 48;
  // A landscape frame 690 high leaves 410 for rows, so 410 / 48 gives 8 whole rows. A ninth row
  // brings a second column if the frame is at least 900 wide.
  int perColumn = std::max(1, static_cast<int>(areaH / rowH));
  int columns = static_cast<int>(rows_.size()) > perColumn && w >= 900 ? 2 : 1;
  float colW = columns == 2 ? (w - 72) / 2 : std::min(w - 48, 760.f);
  // Rounded up, so 11 rows in two columns split into 6 and 5. With no rows this is 0, but the loop
  // that divides by it does not run then.
  int inColumn = (static_cast<int>(rows_.size()) + columns - 1) / columns;
  if (auto* rr = rows->GetComponent<RectTransform>()) {
    rr->anchorMin = {0, 0};
    rr->anchorMax = {1, 1};
    rr->sizeDelta = {0, 0};
  }
  for (size_t n = 0; n < rows_.size(); ++n) {
    GameObject* o = rows_[n].object.get();
    if (!o) continue;
    int col = static_cast<int>(n) / inColumn, line = static_cast<int>(n) % inColumn;
    auto* rt = o->GetComponent<RectTransform>();
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {colW, rowH - 8};
    // A frame 1120 wide gives columns of 524 centred at -274 and 274, which leaves 24 units
    // between them and 24 at each side.
    float x = columns == 2 ? (col == 0 ? -1 : 1) * (colW / 2 + 12) : 0;
    rt->anchoredPosition = {x, -top - line * rowH};
    float labelW = colW * 0.4f;
    auto* lr = o->transform.GetChild(0)->gameObject()->GetComponent<RectTransform>();
    lr->anchorMin = {0, 0};
    lr->anchorMax = {0, 1};
    lr->pivot = {0, 0.5f};
    lr->sizeDelta = {labelW, 0};
    lr->anchoredPosition = {8, 0};
    float ctrlW = colW - labelW - 16;
    float right = colW / 2 - 4;  // from the row's centre
    if (GameObject* s =
            o->transform.childCount() > 1 ? o->transform.GetChild(1)->gameObject() : nullptr) {
      auto* sr = s->GetComponent<RectTransform>();
      sr->anchorMin = sr->anchorMax = {0.5f, 0.5f};
      if (s->GetComponent<Slider>()) {
        // Keeps 92 units free to the right of the bar. In a column of 524 the bar is 206.4 wide
        // and ends at 166, where `right` is 258.
        float sw = ctrlW - 92;
        sr->sizeDelta = {sw, 30};
        sr->anchoredPosition = {right - 92 - sw / 2, 0};
      } else if (rows_[n].keyButton) {
        // Key and gamepad buttons share the control's width 60 to 40, each 6 units narrower than
        // its share, which leaves a gap of 6 between them.
        float kw = rows_[n].padButton ? ctrlW * 0.6f : ctrlW;
        sr->sizeDelta = {kw - 6, rowH - 12};
        sr->anchoredPosition = {right - ctrlW + kw / 2, 0};
        if (rows_[n].padButton) {
          auto* pr = rows_[n].padButton->GetComponent<RectTransform>();
          pr->sizeDelta = {ctrlW * 0.4f - 6, rowH - 12};
          pr->anchoredPosition = {right - ctrlW * 0.2f, 0};
        }
      } else {
        float bw = std::min(ctrlW, 240.f);
        sr->sizeDelta = {bw, rowH - 12};
        sr->anchoredPosition = {right - bw / 2, 0};
      }
    }
  }
}

// The controls show what is in force, and conflicting keys in amber.
void SettingsPanel::Refresh() {
  const Bindings* b = &engine().service<InputDevices>().bindings();
  for (Row& r : rows_) {
    // The label alone does not decide: a row without a key button is drawn as a setting even if an
    // action has the same label.
    if (const KeyRemap::Action* a = KeyRemap::Find(r.label); a && r.keyButton) {
      bool waiting = capturing_ == r.label;
      bool conflict = !KeyRemap::Conflicts(*b, *a).empty();
      if (r.value)
        r.value->text = waiting && !capturingPad_ ? "Press a key…" : Join(KeyRemap::Keys(*b, *a));
      std::vector<std::string> pad = KeyRemap::Pad(*b, *a);
      for (auto& p : pad) p = PadName(p);
      if (r.pad) r.pad->text = waiting && capturingPad_ ? "Press…" : Join(pad);
      // Both buttons of an action take the same colour, and waiting wins over a conflict. Only the
      // button being captured shows the prompt.
      for (Button* btn : {r.keyButton.get(), r.padButton.get()})
        if (btn)
          if (Image* i = btn->GetComponent<Image>())
            i->color = waiting ? kChosen : conflict ? kConflict : kPlate;
      continue;
    }
    for (const SettingInfo& e : AllSettings())
      if (r.label == e.label && r.value) {
        if (e.shown == SettingInfo::Shown::Slider) {
          if (Slider* s = r.object->GetComponentInChildren<Slider>()) {
            // A write that notified would call Set, which calls Refresh again.
            s->SetValueWithoutNotify(e.Get(settings_));
            r.value->text = e.Label(e.Get(settings_));
          }
        } else {
          r.value->text = e.Label(e.Get(settings_));
          // A switch that is on shows it by its plate as well as by its word.
          if (e.shown == SettingInfo::Shown::Toggle)
            if (Image* i = r.value->transform().parent()->gameObject()->GetComponent<Image>())
              i->color = e.Get(settings_) != 0 ? kOn : kPlate;
        }
      }
  }
}

void SettingsPanel::Capture(std::string action, bool pad) {
  GameController::ClickSound();
  if (!KeyRemap::Find(action)) return;
  // `action` is moved from here, so the prompt below reads capturing_ instead.
  capturing_ = std::move(action);
  capturingPad_ = pad;
  engine().service<InputDevices>().BeginCapture(pad ? InputDevices::Capture::GamepadButton
                                                    : InputDevices::Capture::Key);
  Say(pad ? "Press a gamepad button for " + capturing_ + " (Back or Esc cancels)"
          : "Press a key for " + capturing_ + " (Esc cancels)",
      kText);
  Refresh();
}

void SettingsPanel::Captured(const std::string& name) {
  const KeyRemap::Action* a = KeyRemap::Find(capturing_);
  // The name is copied and capturing_ cleared before any return, so that Update stops polling and
  // Refresh no longer draws the row as waiting.
  std::string action = capturing_;
  capturing_.clear();
  auto& d = engine().service<InputDevices>();
  // An empty name means the capture ended without a choice; the bindings stay as they are.
  if (!a || name.empty()) {
    Say(name.empty() ? "Nothing changed" : "", kText);
    Refresh();
    return;
  }
  std::optional<std::string> refused =
      capturingPad_ ? KeyRemap::RefusePad(name) : KeyRemap::RefuseKey(name);
  if (refused) {
    Say(*refused, kBad);
    Log::Infof("settings: '{}' not bound to {}: {}", name, action, *refused);
    Refresh();
    return;
  }
  Bindings b = capturingPad_ ? KeyRemap::BindPad(d.bindings(), *a, name)
                             : KeyRemap::BindKey(d.bindings(), *a, name);
  std::string error;
  bool saved = d.SaveBindings(std::move(b), &error);
  // Checked against the bindings now in force. A clash only warns and the new binding stays; a
  // failed save is reported in its place.
  std::vector<std::string> clash = KeyRemap::Conflicts(d.bindings(), *a);
  if (!saved)
    Say("Bound for this run; the bindings file could not be written", kBad);
  else if (!clash.empty())
    Say(name + " is also on " + Join(clash) + ": both will answer it", kWarn);
  else
    Say(action + ": " + name, kGood);
  Refresh();
}

// Goes through the same SaveBindings as a single rebinding, for keys and gamepad buttons together,
// and Refresh then shows the result in the rows.
void SettingsPanel::ResetBindings() {
  GameController::ClickSound();
  auto& d = engine().service<InputDevices>();
  std::string error;
  if (d.SaveBindings(KeyRemap::Reset(d.bindings()), &error))
    Say("Keys and buttons are back to the defaults", kGood);
  else
    Say("Defaults in use; the bindings file could not be written", kBad);
  Refresh();
}

}  // namespace wh
