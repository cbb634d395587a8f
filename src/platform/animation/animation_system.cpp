/*
 * Steps the enabled animated components once a frame and loads clip files by name. Components may
 * join or leave from inside a step, so the entry list is only appended to or blanked while it is
 * walked, and compacted afterwards. Loaded clips are cached by name and shared between callers.
 */
#include "platform/animation/animation_system.h"

#include <algorithm>
#include <cctype>

#include "platform/core/scene.h"

namespace wh {

void AnimationSystem::Add(Component* c, Animated* a) {
  for (auto& e : entries_)
    if (e.anim == a) return;
  entries_.push_back({c, a});
}

// During a step the entry is only blanked: erasing it would shift the next one into a slot already
// visited, and that one would miss its frame.
void AnimationSystem::Remove(const Animated* a) {
  for (auto& e : entries_)
    if (e.anim == a) e = {nullptr, nullptr};
  if (!stepping_) std::erase_if(entries_, [](const Entry& e) { return e.anim == nullptr; });
}

int AnimationSystem::count() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e.anim != nullptr; }));
}

void AnimationSystem::OnAnimate(float dt, float unscaledDt) {
  stepping_ = true;
  // Entries added while stepping (an event enabling another player) step in this frame too.
  for (size_t i = 0; i < entries_.size(); ++i) {
    // A copy, because an Add during the call may reallocate the list. The loop reads the size
    // again each round for the same reason.
    Entry e = entries_[i];
    if (!e.anim) continue;
    engine_.Guard(e.comp, "Animate", [&] { e.anim->Animate(dt, unscaledDt); });
  }
  stepping_ = false;
  std::erase_if(entries_, [](const Entry& e) { return e.anim == nullptr; });
}

namespace {
// Clip names come from scene data: plain relative names only, never a way out of the folder.
bool PlainName(const std::string& n) {
  if (n.empty() || n.front() == '/' || n.size() > 200) return false;
  for (char ch : n)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.' ||
          ch == '/' || ch == ' '))
      return false;
  size_t start = 0;
  // The <= lets a trailing slash yield an empty last part: "menu/Fade" passes, while "menu/",
  // "a//b" and "../x" fail.
  while (start <= n.size()) {
    size_t end = n.find('/', start);
    if (end == std::string::npos) end = n.size();
    std::string part = n.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

// Does not return null: a bad name, an unreadable file or a faulty field logs an error and gives
// an empty clip. That result is cached too, so the error is logged once per name.
ClipPtr AnimationSystem::LoadClip(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  auto empty = std::make_shared<AnimationClip>();
  empty->name = name;
  empty->file = name;
  ClipPtr result = empty;
  if (!PlainName(name)) {
    Log::Errorf("animation clip '{}': not a plain clip name", name);
  } else {
    std::string path = engine_.options().assetsDir + "/animations/" + name + ".clip.json";
    LoadError err;
    auto doc = JsonDocument::Load(path, &err);
    if (!doc) {
      Log::Error(err.ToString());
    } else {
      try {
        auto clip = AnimationClip::Parse(doc->root);
        if (clip->name.empty()) clip->name = name;
        clip->file = name;
        // The parsed JSON is dropped, so the cache does not hold it for the engine's lifetime.
        clip->source = nlohmann::json();
        result = clip;
      } catch (const FieldError& e) {
        LoadError le{path, doc->LineOf(e.where), e.where, e.what()};
        Log::Error(le.ToString());
      } catch (const std::exception& e) {  // a fault the checks did not foresee: still this file's
        Log::Error(LoadError{path, 0, "", std::string("cannot be read: ") + e.what()}.ToString());
      }
    }
  }
  clips_[name] = result;
  return result;
}

// Without a current engine there is no cache, and each call makes a new empty clip carrying the
// name.
ClipPtr LoadClipFile(const std::string& name) {
  Engine* e = Engine::current();
  if (!e) {
    auto empty = std::make_shared<AnimationClip>();
    empty->name = name;
    return empty;
  }
  return e->service<AnimationSystem>().LoadClip(name);
}

}  // namespace wh
