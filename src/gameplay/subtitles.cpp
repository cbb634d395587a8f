#include "gameplay/subtitles.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(Subtitles) {
  t.Field("label", &Subtitles::label)
      .Field("backing", &Subtitles::backing)
      .Field("fontSize", &Subtitles::fontSize)
      .Field("maxWidth", &Subtitles::maxWidth)
      .Op("Say", &Subtitles::Say)
      .Op("Refresh", &Subtitles::Refresh);
}

Subtitles* Subtitles::current() {
  return current_.get();
}

bool Subtitles::Enabled() {
  return PreferencesStore::Get().GetInt("Subtitles", 1) != 0;
}

float Subtitles::Scale() {
  float s = PreferencesStore::Get().GetFloat("SubtitleScale", 1);
  return std::isfinite(s) ? std::clamp(s, 0.75f, 2.f) : 1.f;
}

void Subtitles::Awake() {
  current_ = this;
  if (backing) backing->gameObject()->SetActive(false);
}

void Subtitles::OnDestroy() {
  if (current_.get() == this) current_.reset();
}

void Subtitles::Say(std::string line) {
  line_ = std::move(line);
  Apply();
}

void Subtitles::Refresh() {
  Apply();
}

void Subtitles::Apply() {
  shown_ = Enabled() ? line_ : std::string();
  Text* l = label.get();
  RectTransform* b = backing.get();
  if (!l || !b) return;
  bool on = !shown_.empty();
  if (b->gameObject()->activeSelf() != on) b->gameObject()->SetActive(on);
  if (!on) return;
  float scale = Scale();
  l->text = shown_;
  l->fontSize = std::max(8, static_cast<int>(std::lround(fontSize * scale)));
  // The backing fits the line: its width from the glyphs' advances, wrapped lines below.
  float width = 0;
  std::shared_ptr<Font> font = l->fontAsset();
  for (unsigned char c : shown_)
    if (c < 0x80)
      width += font ? font->Advance(c, static_cast<float>(l->fontSize)) : l->fontSize * 0.55f;
    else if ((c & 0xC0) != 0x80)
      width += l->fontSize * 0.6f;
  float pad = 20 * scale;
  float inner = std::max(1.f, maxWidth - 2 * pad);
  int lines = std::max(1, static_cast<int>(std::ceil(width / inner)));
  float lineHeight = font ? font->LineHeight(static_cast<float>(l->fontSize)) : l->fontSize * 1.2f;
  b->sizeDelta = {std::min(width, inner) + 2 * pad, lines * lineHeight + pad};
}

}  // namespace wh
