/*
 * Turns the audio history into captions and joins them with the spoken line into one text on a
 * backing sized to fit it. Each Update looks at the sounds started since the last look, adds,
 * renews or drops captions, and calls Apply when their count or the newest one has changed; Say
 * and Refresh call Apply directly. Captions and their times are parallel lists and must change
 * together, and the strings of dropped captions move to a spare list for reuse.
 */
#include "gameplay/subtitles.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_builder.h"

namespace wh {

namespace {

// The star is dropped and the rest compared with the start of the clip name: "creak_*" takes
// "creak_2" but not "creak", which is shorter than the prefix.
bool Matches(const std::string& pattern, const std::string& clip) {
  if (!pattern.empty() && pattern.back() == '*')
    return clip.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == clip;
}

constexpr double kCaptionSeconds = 3;  // real time: a caption read in the pause panel goes too
constexpr size_t kCaptionsShown = 2;

}  // namespace

WH_COMPONENT(Subtitles) {
  t.Field("label", &Subtitles::label)
      .Field("backing", &Subtitles::backing)
      .Field("fontSize", &Subtitles::fontSize)
      .Field("maxWidth", &Subtitles::maxWidth)
      .Op("Say", &Subtitles::Say)
      .Op("Refresh", &Subtitles::Refresh);
}

std::vector<Subtitles::Caption> Subtitles::DefaultCaptions() {
  return {
      {"jumpscare", "[A shriek close by]"},
      {"whisper_*", "[Whispers]"},
      {"creak_*", "[Floorboards creak]"},
      {"enemy_step_*", "[Her footsteps]"},
      {"door_open", "[A door opens]"},
      {"door_close", "[A door shuts]"},
      {"door_rattle", "[A door rattles]"},
      {"death_cry", "[A cry]"},
      {"hit", "[A heavy blow]"},
      {"leg_break", "[Bones crack]"},
      {"impact", "[Something falls]"},
      {"unlock", "[A lock clicks open]"},
  };
}

Subtitles* Subtitles::current() {
  return current_.get();
}

Subtitles* Subtitles::Build(GameObject* parent) {
  GameObject* root = parent->engine().CreateObject("Subtitles", parent);
  root->AddComponent<Canvas>()->sortingOrder = 110;  // over the HUD, under the panels
  auto* sc = root->AddComponent<CanvasScaler>();
  sc->referenceResolution = {1280, 720};
  sc->matchWidthOrHeight = 0.5f;
  PlaceRect(root, {0, 0}, {1, 1});
  GameObject* back = AddRectChild(root, "Backing", {0.5f, 0}, {0.5f, 0});
  RectTransform* br = back->GetComponent<RectTransform>();
  // The pivot is at the bottom, so the box grows upwards when Apply makes it taller and its lower
  // edge stays put.
  br->pivot = {0.5f, 0};
  br->sizeDelta = {600, 48};
  br->anchoredPosition = {0, 44};
  // A plain rectangle: the rounded panel sprite would stretch into points at a line's width.
  auto* img = back->AddComponent<Image>();
  img->color = {0, 0, 0, 0.72f};
  // The backing must not catch clicks or touches meant for the interface beneath it.
  img->raycastTarget = false;
  GameObject* line = AddRectChild(back, "Line", {0, 0}, {1, 1});
  line->GetComponent<RectTransform>()->sizeDelta = {-24, -8};
  Text* text = AddLabel(line, "", 26);
  text->color = {0.97f, 0.95f, 0.9f, 1};
  // Hidden here because Awake can only hide a backing that is already set, and this one is
  // assigned after the component is added.
  back->SetActive(false);
  auto* s = root->AddComponent<Subtitles>();
  s->label = text;
  s->backing = br;
  return s;
}

bool Subtitles::Enabled() {
  return PreferencesStore::Get().GetInt("Subtitles", 1) != 0;
}

float Subtitles::Scale() {
  float s = PreferencesStore::Get().GetFloat("SubtitleScale", 1);
  // clamp would let a stored NaN through into the layout, so a value that is not finite gives 1. A
  // stored 3 gives 2, and 0.5 gives 0.75.
  return std::isfinite(s) ? std::clamp(s, 0.75f, 2.f) : 1.f;
}

void Subtitles::Awake() {
  current_ = this;
  // Storage for the captions on screen at once, so that captions coming and going allocate
  // nothing.
  size_t longest = 0;
  for (const Caption& c : captionTable) longest = std::max(longest, c.text.size());
  // One place more than is shown, because a new caption is added before the oldest is dropped.
  captions_.reserve(kCaptionsShown + 1);
  captionTimes_.reserve(kCaptionsShown + 1);
  spareCaptions_.resize(kCaptionsShown + 1);
  for (std::string& s : spareCaptions_) s.reserve(longest);
  if (backing) backing->gameObject()->SetActive(false);
}

void Subtitles::OnDestroy() {
  // Another display may have become the current one in the meantime; its entry must stay.
  if (current_.get() == this) current_.reset();
}

void Subtitles::Say(std::string line) {
  line_ = std::move(line);
  Apply();
}

void Subtitles::Refresh() {
  Apply();
}

void Subtitles::HoldCaptions(bool on) {
  // A release without a hold is ignored, so the count never falls below zero and later holds still
  // work.
  if (!on && captionHolds_ == 0) return;
  captionHolds_ += on ? 1 : -1;
  if (captionHolds_ == 0 || captions_.empty()) return;
  ClearCaptions();
  Apply();
}

void Subtitles::Update() {
  size_t before = captions_.size();
  // A copy, not a view: UpdateCaptions moves the caption strings about. It is needed because one
  // caption going as another comes leaves the count unchanged.
  newest_.assign(captions_.empty() ? std::string_view() : std::string_view(captions_.back()));
  UpdateCaptions();
  bool changed = captions_.size() != before || (!captions_.empty() && captions_.back() != newest_);
  if (changed) Apply();
}

// Sounds that can be heard and have a caption.
void Subtitles::UpdateCaptions() {
  Audio* audio = engine().findService<Audio>();
  if (!audio) return;
  // Sounds started since the last look: the frame of the last look counts again (sounds started
  // after this step in it), less those already seen then.
  long frame = engine().frameCount();
  long since = heardFrame_;
  // Records are told apart by address. If the last look was in frame 10, a sound started later in
  // frame 10 is captioned in frame 11, while one already in seen_ is not captioned twice.
  std::vector<const PlayRecord*> seenBefore = std::move(seen_);
  seen_.clear();
  heardFrame_ = frame;
  for (const PlayRecord& r : audio->history())
    if (r.frame == frame) seen_.push_back(&r);
  double now = engine().realtime();
  // Checked only after the bookkeeping above, so sounds started during a hold or with subtitles
  // off are not captioned late when captions return.
  if (!Enabled() || captionHolds_ > 0) {
    ClearCaptions();
    return;
  }
  std::vector<PlayingSound>& playing = playing_;  // kept: no allocation per caption
  bool listed = false;
  for (const PlayRecord& r : audio->history()) {
    if (r.frame < since || std::find(seenBefore.begin(), seenBefore.end(), &r) != seenBefore.end())
      continue;
    const Caption* c = nullptr;
    for (const Caption& k : captionTable)
      if (Matches(k.clip, r.clip)) c = &k;
    if (!c) continue;
    if (!listed) audio->playing(playing);
    listed = true;
    // Far-off sounds that barely reach the ear are not captioned.
    float loud = 0;
    // Several sources may play the same clip; the loudest decides. When nothing at all is listed
    // as playing, the volume is unknown and the caption is shown anyway.
    for (const PlayingSound& p : playing)
      if (p.clip == r.clip) loud = std::max(loud, p.volume);
    if (loud < 0.05f && !playing.empty()) continue;
    // A repeat of the newest caption, such as a run of footsteps, only renews its time. As only
    // the last entry is ever renewed, the times stay in order and the front one is the oldest.
    if (!captions_.empty() && captions_.back() == c->text) {
      captionTimes_.back() = now;
      continue;
    }
    // A caption that went keeps its storage for the next one.
    if (spareCaptions_.empty()) spareCaptions_.emplace_back();
    captions_.push_back(std::move(spareCaptions_.back()));
    spareCaptions_.pop_back();
    captions_.back().assign(c->text);
    captionTimes_.push_back(now);
  }
  while (!captions_.empty() &&
         (now - captionTimes_.front() > kCaptionSeconds || captions_.size() > kCaptionsShown)) {
    spareCaptions_.push_back(std::move(captions_.front()));
    captions_.erase(captions_.begin());
    captionTimes_.erase(captionTimes_.begin());
  }
}

void Subtitles::ClearCaptions() {
  for (std::string& c : captions_) spareCaptions_.push_back(std::move(c));
  captions_.clear();
  captionTimes_.clear();
}

void Subtitles::Apply() {
  shown_.clear();
  if (Enabled()) {
    for (const std::string& c : captions_) {
      shown_ += c;
      shown_ += '\n';
    }
    // Each caption ends in a line break to set it off from the spoken line; with no spoken line
    // the last break would add an empty row to the backing.
    if (line_.empty() && !shown_.empty()) shown_.pop_back();
    shown_ += line_;
  }
  Text* l = label.get();
  RectTransform* b = backing.get();
  if (!l || !b) return;
  bool on = !shown_.empty();
  if (b->gameObject()->activeSelf() != on) b->gameObject()->SetActive(on);
  if (!on) return;
  float scale = Scale();
  l->text = shown_;
  l->fontSize = std::max(8, static_cast<int>(std::lround(fontSize * scale)));
  // The backing fits the text: its width from the glyphs' advances of the widest line, wrapped
  // lines below.
  std::shared_ptr<Font> font = l->fontAsset();
  float pad = 20 * scale;
  // At scale 1 and the default width of 1000, the padding is 20 a side and 960 remain for text.
  float inner = std::max(1.f, maxWidth - 2 * pad);
  float widest = 0;
  int lines = 0;
  size_t from = 0;
  // `from` ends one past the size, so the last line is measured even without a line break after
  // it.
  while (from <= shown_.size()) {
    size_t to = std::min(shown_.find('\n', from), shown_.size());
    float width = 0;
    for (size_t i = from; i < to; ++i) {
      auto c = static_cast<unsigned char>(shown_[i]);
      if (c < 0x80)
        width += font ? font->Advance(c, static_cast<float>(l->fontSize)) : l->fontSize * 0.55f;
      else if ((c & 0xC0) != 0x80)
        width += l->fontSize * 0.6f;
    }
    widest = std::max(widest, width);
    lines += std::max(1, static_cast<int>(std::ceil(width / inner)));
    from = to + 1;
  }
  float lineHeight = font ? font->LineHeight(static_cast<float>(l->fontSize)) : l->fontSize * 1.2f;
  b->sizeDelta = {std::min(widest, inner) + 2 * pad, lines * lineHeight + pad};
}

}  // namespace wh
