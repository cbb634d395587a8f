/*
 * Plays a cutscene whose tracks come from scene data or from a timeline file. Play calls Bind,
 * which fills one state entry per track, matched by index. Animate then moves the time forward
 * each frame and Evaluate applies the tracks: some depend only on the current time, while
 * navigation and signal tracks fire for keys passed since the previous evaluation. Playing out,
 * Skip, Stop and disabling the object end a running timeline through Finish, which restores the
 * time scale, clears a shown subtitle and then tells the listeners. Calls made on the way can stop
 * the player, so playing_ is tested again after them.
 */
#include "platform/animation/timeline_player.h"

#include <cmath>

#include "platform/core/scene.h"

namespace wh {

WH_COMPONENT(TimelinePlayer) {
  t.Field("playOnAwake", &TimelinePlayer::playOnAwake)
      .Field("duration", &TimelinePlayer::fixedDuration)
      .Field("wrap", &TimelinePlayer::wrap)
      .Field("updateMode", &TimelinePlayer::updateMode)
      .Field("tracks", &TimelinePlayer::tracks)
      .Field("onStopped", &TimelinePlayer::onStopped)
      .Op("Play", &TimelinePlayer::Play)
      .Op("Stop", &TimelinePlayer::Stop)
      .Op("Skip", &TimelinePlayer::Skip)
      .Op("Pause", &TimelinePlayer::Pause)
      .Op("Resume", &TimelinePlayer::Resume);
}

// ---- timeline files ----

namespace {

// The name becomes part of a file path, so separators and ".." are refused and it stays inside the
// timelines folder. Single dots pass: "act1.intro" is accepted, "../x" is not.
bool PlainTimelineName(const std::string& n) {
  return !n.empty() && n.size() < 128 && n.find("..") == std::string::npos &&
         std::all_of(n.begin(), n.end(), [](unsigned char c) {
           // The parameter is unsigned char because std::isalnum is undefined for negative values,
           // which a plain char can hold for non-ASCII bytes.
           return std::isalnum(c) || c == '_' || c == '-' || c == '.';
         });
}

// Keeps the references of a file's tracks until the whole file has been read, so that a file
// refused half way leaves nothing behind for the scene loader to fill in.
class HeldRefs : public RefResolver {
 public:
  std::vector<std::pair<json, std::function<void(GameObject*)>>> held;
  void Resolve(const json& j, std::function<void(GameObject*)> assign) override {
    // The callback points into a track being read, so it may only run while that track's list
    // still has the same storage.
    held.emplace_back(j, std::move(assign));
  }
  json Write(const GameObject*) override { return nullptr; }
};

}  // namespace

// A list is read in place; a string names a file. A malformed name throws to the caller, but a
// file that is missing or broken is only logged and leaves an empty timeline, so the rest of the
// scene still loads.
void Codec<TimelineTracks>::Read(TimelineTracks& v, const json& j, RefResolver& r) {
  if (!j.is_string()) {
    Codec<std::vector<TimelineTrack>>::Read(v, j, r);
    v.file.clear();
    return;
  }
  std::string name = j.get<std::string>();
  if (!PlainTimelineName(name))
    throw FieldError("expected a timeline name (letters, digits, '_', '-' and '.') or a list");
  // Cleared before loading, so each early return below leaves no tracks from an earlier read. The
  // name stays in v.file even when the file is refused.
  v.clear();
  v.file = name;
  Engine* e = Engine::current();
  std::string path = (e ? e->options().assetsDir : std::string("assets")) + "/timelines/" + name +
                     ".timeline.json";
  auto refuse = [&](const LoadError& err) {
    Log::Errorf("{}; the timeline is refused and plays nothing", err.ToString());
  };
  LoadError err;
  auto doc = JsonDocument::Load(path, &err);
  if (!doc) return refuse(err);
  const json& root = doc->root;
  // An error's `where` is relative to the value being read. With base "/tracks", a fault at
  // "/0/type" becomes "/tracks/0/type", which LineOf turns into a line. For faults at the top
  // level base is still empty.
  std::string base;  // where the value being read sits in the file
  try {
    if (!root.is_object() || !root.contains("tracks"))
      throw FieldError("a timeline file is an object with a list \"tracks\"");
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "tracks")
        throw FieldError("unknown timeline field '" + it.key() + "'", "/" + it.key());
    HeldRefs refs;
    std::vector<TimelineTrack> read;
    base = "/tracks";
    Codec<std::vector<TimelineTrack>>::Read(read, root["tracks"], refs);
    // Moving the list keeps its elements where they are, so the held assignments stay valid.
    static_cast<std::vector<TimelineTrack>&>(v) = std::move(read);
    // The references go to the caller's resolver only now, after the whole list has been read and
    // moved into v.
    for (auto& [ref, assign] : refs.held) r.Resolve(ref, std::move(assign));
  } catch (const FieldError& fe) {
    std::string at = base + fe.where;
    v.clear();
    refuse({path, doc->LineOf(at), at, fe.what()});
  } catch (const std::exception& ex) {
    v.clear();
    refuse({path, 0, "", std::string("cannot be read: ") + ex.what()});
  }
}

// Writes the full list even when it came from a file. The name is not written, so reading the
// result back gives an inline timeline with an empty `file`.
json Codec<TimelineTracks>::Write(const TimelineTracks& v, RefResolver& r) {
  return Codec<std::vector<TimelineTrack>>::Write(v, r);
}

// ---- stopped event ----

int TimelineEvent::Add(Listener l) {
  // Ids count up and are not reused after Remove, so an outdated id cannot remove a newer
  // listener.
  listeners_.emplace_back(next_, std::move(l));
  return next_++;
}

void TimelineEvent::Remove(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void TimelineEvent::Invoke(TimelinePlayer& p) {
  // Listeners may remove themselves or others while this runs: each is looked up again.
  std::vector<int> ids;
  // The ids are copied first, so a listener added during this run is first called by the next
  // Invoke.
  for (auto& [id, l] : listeners_) ids.push_back(id);
  Ref<Component> alive(&p);
  for (int id : ids) {
    // A listener may destroy the player, and listeners_ goes with it, so this test must come
    // before the lookup.
    if (!alive) return;
    auto it =
        std::find_if(listeners_.begin(), listeners_.end(), [id](auto& e) { return e.first == id; });
    if (it == listeners_.end()) continue;
    // Calls a copy, because a listener that removes itself would otherwise destroy the function
    // while it runs.
    Listener l = it->second;
    p.engine().Guard(&p, "stopped", [&] { l(p); });
  }
}

// ---- player ----

namespace {
// Tolerance in seconds for comparing float key times with the double clock: 0.1f is slightly more
// than 0.1, yet a key there must count as reached at 0.1.
constexpr double kEps = 1e-6;

}  // namespace

// A positive fixed duration wins even when tracks run longer. Otherwise spans ending at 8 and 12
// and a key at 9 give 12. No spans or keys give 0, so the timeline reaches its end on the first
// Animate.
float TimelinePlayer::duration() const {
  if (fixedDuration > 0) return fixedDuration;
  float d = 0;
  for (auto& t : tracks) {
    for (auto& s : t.spans) d = std::max(d, s.end);
    for (auto& k : t.keys) d = std::max(d, k.time);
  }
  return d;
}

void TimelinePlayer::OnEnable() {
  engine().service<AnimationSystem>().Add(this, this);
  if (playOnAwake) Play();
}

void TimelinePlayer::OnDisable() {
  if (auto* s = engine().findService<AnimationSystem>()) s->Remove(this);
  // Hiding the object part way counts as a stop: a running timeline fires `stopped`, with
  // reachedEnd() false.
  Stop();
}

double TimelinePlayer::Now() const {
  return updateMode == TimelineUpdate::Game ? engine().time() : engine().realtime();
}

void TimelinePlayer::Play() {
  if (playing_) return;
  playing_ = true;
  paused_ = false;
  // Makes the first evaluation include keys exactly at its start time; otherwise a signal at 0
  // would never fire. Nothing is applied until the next Animate or Skip.
  fresh_ = true;
  reachedEnd_ = false;
  startedAt_ = Now();
  time = 0;
  Bind();
}

void TimelinePlayer::Stop() {
  if (playing_) Finish();
}

// Rebuilds the state from scratch for each run. A track that cannot be bound warns once per player
// and keeps empty state, which Evaluate passes over; the other tracks still play.
void TimelinePlayer::Bind() {
  state_.assign(tracks.size(), {});
  std::string where = gameObject()->Path();
  for (size_t i = 0; i < tracks.size(); ++i) {
    TimelineTrack& t = tracks[i];
    TrackState& s = state_[i];
    GameObject* target = t.target.get();
    bool needsTarget = t.type != TimelineTrackType::Camera &&
                       t.type != TimelineTrackType::TimeScale &&
                       t.type != TimelineTrackType::Signal;
    if (needsTarget && !target) {
      WarnOnce(warned_, "target:" + std::to_string(i),
               fmt::format("TimelinePlayer on '{}': track {} has no target", where, i));
      continue;
    }
    switch (t.type) {
      case TimelineTrackType::Activation:
        // Taken before the first Evaluate changes the object, so that "revert" can bring this
        // state back.
        s.wasActive = target->activeSelf();
        break;
      case TimelineTrackType::Transform:
        // Position and rotation get separate key lists, since a key may hold just one of them.
        // Keys at 0 (both) and 3 (position only) give posTimes {0, 3} and rotTimes {0}: the object
        // moves while its rotation holds.
        for (auto& k : t.keys) {
          if (k.position) s.posTimes.push_back(k.time), s.positions.push_back(*k.position);
          if (k.rotation) s.rotTimes.push_back(k.time), s.rotations.push_back(Euler(*k.rotation));
        }
        break;
      case TimelineTrackType::Float:
      case TimelineTrackType::Text: {
        bool text = t.type == TimelineTrackType::Text;
        std::string comp = t.component.empty() && text ? "Text" : t.component;
        std::string field = t.field.empty() && text ? "text" : t.field;
        std::string why;
        if (!s.field.Bind(target, comp, field, &why))
          WarnOnce(warned_, "field:" + std::to_string(i),
                   fmt::format("TimelinePlayer on '{}': track {}: {}", where, i, why));
        break;
      }
      case TimelineTrackType::Navigation: {
        const ComponentType* agent = TypeRegistry::Find("NavMeshAgent");
        for (auto& c : target->components())
          if (agent && c->type() == agent) s.agent = Ref<Component>(c.get());
        if (!s.agent)
          WarnOnce(warned_, "agent:" + std::to_string(i),
                   fmt::format("TimelinePlayer on '{}': track {}: '{}' has no NavMeshAgent", where,
                               i, target->Path()));
        break;
      }
      case TimelineTrackType::TimeScale:
        s.inside.assign(t.spans.size(), 0);
        s.savedScale.assign(t.spans.size(), 1.f);
        break;
      case TimelineTrackType::Subtitle: {
        const ComponentType* type = TypeRegistry::Find(t.component);
        // The operation is checked here, so a wrong name gives one warning at the start instead of
        // a failed call for each line.
        if (type && type->op(t.op))
          for (auto& c : target->components())
            if (c->type() == type) s.agent = Ref<Component>(c.get());
        if (!s.agent)
          WarnOnce(warned_, "say:" + std::to_string(i),
                   fmt::format("TimelinePlayer on '{}': track {}: '{}' has no {} with an "
                               "operation '{}'",
                               where, i, target->Path(), t.component, t.op));
        break;
      }
      default:
        break;
    }
  }
}

void TimelinePlayer::Say(size_t track, const std::string& line) {
  Component* c = state_[track].agent.get();
  if (!c) return;
  Arg text = line;
  engine().Guard(c, tracks[track].op.c_str(),
                 [&] { TypeRegistry::Call(c, tracks[track].op, text); });
}

// Ends the timeline whatever its wrap mode, and also while paused. Evaluating at the full duration
// gives each track its last state.
void TimelinePlayer::Skip() {
  if (!playing_) return;
  double prev = time;
  time = duration();
  skipping_ = true;
  Evaluate(prev, time, fresh_);
  skipping_ = false;
  fresh_ = false;
  // A subtitle call inside Evaluate may already have stopped the timeline; finishing again would
  // fire `stopped` twice.
  if (!playing_) return;
  reachedEnd_ = true;
  Finish();
}

void TimelinePlayer::Animate(float dt, float unscaledDt) {
  if (!playing_ || paused_) return;
  double prev = time;
  bool first = fresh_;
  // The first frame measures from the moment of Play, because dt can cover time before it.
  if (fresh_)
    time = std::max(0.0, Now() - startedAt_);
  else
    time += updateMode == TimelineUpdate::Game ? dt : unscaledDt;
  fresh_ = false;
  double d = duration();
  if (time < d - kEps) {
    Evaluate(prev, time, first);
    return;
  }
  // The last evaluation is at exactly d, not at the overshoot, so keys at the end still fire and
  // spans reaching the end still apply.
  Evaluate(prev, d, first);
  if (!playing_) return;
  switch (wrap) {
    case TimelineWrap::None:
      reachedEnd_ = true;
      Finish();
      break;
    case TimelineWrap::Hold:
      // The player stays playing until Stop or Skip. Later frames evaluate from d to d, a window
      // no key falls into, so nothing fires again.
      time = d;
      break;
    case TimelineWrap::Loop:
      EndDilation();
      // Keeps the overshoot: with d = 4, a time of 4.1 continues at 0.1. The test avoids fmod by
      // zero, which gives NaN.
      time = d > kEps ? std::fmod(time, d) : 0;
      for (auto& s : state_) s.lastText = -1;
      Evaluate(0, time, true);
      break;
  }
}

// `prev` and `first` matter only to navigation and signal tracks; the others follow from `now` and
// the state kept per track.
void TimelinePlayer::Evaluate(double prev, double now, bool first) {
  double d = duration();
  // Ends are exclusive, so spans 0-4 and 4-12 do not overlap at 4. With a duration of 12 the
  // second still counts at 12.
  auto inSpan = [&](const TimelineSpan& s) {
    if (now < s.start - kEps) return false;
    // A span that reaches the end of the timeline holds on its last frame.
    return now < s.end - kEps || (s.end >= d - kEps && now <= s.end + kEps);
  };
  // The window excludes prev and includes now. A key at 2 fires when time goes from 1.9 to 2.0 and
  // not again in the next frame. A long frame fires each key it passes.
  auto crossed = [&](float t) {
    return (first ? t >= prev - kEps : t > prev + kEps) && t <= now + kEps;
  };
  Ref<Component> self(this);
  for (size_t i = 0; i < tracks.size() && i < state_.size(); ++i) {
    if (!self || !playing_) return;
    TimelineTrack& t = tracks[i];
    TrackState& s = state_[i];
    GameObject* target = t.target.get();
    switch (t.type) {
      case TimelineTrackType::Activation: {
        if (!target) break;
        bool on = false;
        for (auto& sp : t.spans) on = on || inSpan(sp);
        if (target->activeSelf() != on) target->SetActive(on);
        break;
      }
      case TimelineTrackType::Camera: {
        // Off first, then on: never two cameras of one track at once.
        GameObject* live = nullptr;
        // The first matching span in list order wins. In a gap between spans no camera is live, so
        // the track's cameras are all switched off.
        for (auto& sp : t.spans)
          if (!live && inSpan(sp)) live = sp.camera.get();
        for (auto& sp : t.spans)
          if (GameObject* c = sp.camera.get(); c && c != live && c->activeSelf())
            c->SetActive(false);
        if (live && !live->activeSelf()) live->SetActive(true);
        break;
      }
      case TimelineTrackType::Transform: {
        // Before the first key the object keeps its own pose. The front key must be the earliest,
        // as keys are not sorted here.
        if (!target || t.keys.empty() || now < t.keys.front().time - kEps) break;
        const auto &pt = s.posTimes, &rt = s.rotTimes;
        const auto& pv = s.positions;
        const auto& rv = s.rotations;
        float f;
        if (!pt.empty()) {
          // At the last key b equals a, so the pose holds whatever the blend is.
          size_t a = KeyAt(pt, now, &f), b = std::min(a + 1, pt.size() - 1);
          Vec3 p = pv[a] + (pv[b] - pv[a]) * f;
          if (t.world)
            target->transform.SetPosition(p);
          else
            target->transform.SetLocalPosition(p);
        }
        if (!rt.empty()) {
          size_t a = KeyAt(rt, now, &f), b = std::min(a + 1, rt.size() - 1);
          Quat q = Slerp(rv[a], rv[b], f);
          if (t.world)
            target->transform.SetRotation(q);
          else
            target->transform.SetLocalRotation(q);
        }
        break;
      }
      case TimelineTrackType::Float: {
        if (!s.field.bound() || t.keys.empty() || now < t.keys.front().time - kEps) break;
        size_t a = 0;
        while (a + 1 < t.keys.size() && t.keys[a + 1].time <= now) ++a;
        size_t b = std::min(a + 1, t.keys.size() - 1);
        float span = t.keys[b].time - t.keys[a].time;
        // Keys 11 -> 0 and 12 -> 1 give 0.25 at 11.25. The span is 0 at the last key, where b
        // equals a; the test avoids dividing by it.
        float f = span > 0 ? Clamp01(static_cast<float>((now - t.keys[a].time) / span)) : 0.f;
        // Flags step from key to key, as in clips.
        if (s.field.stepped()) f = 0;
        s.field.SetNumber(LerpF(t.keys[a].value, t.keys[b].value, f));
        break;
      }
      case TimelineTrackType::Text: {
        int at = -1;
        for (size_t k = 0; k < t.keys.size(); ++k)
          if (t.keys[k].time <= now + kEps) at = static_cast<int>(k);
        // Writes only when another key is reached, not every frame.
        if (at >= 0 && at != s.lastText && s.field.bound()) s.field.SetText(t.keys[at].text);
        s.lastText = at;
        break;
      }
      case TimelineTrackType::TimeScale:
        for (size_t k = 0; k < t.spans.size() && k < s.inside.size(); ++k) {
          const TimelineSpan& sp = t.spans[k];
          // Unlike inSpan, the end is exclusive even at the end of the timeline, so a held
          // timeline does not keep the game slowed.
          bool in = now >= sp.start - kEps && now < sp.end - kEps;
          if (in && !s.inside[k]) {
            // Saved once on entry: a span 5-6 with scale 0.5 stores the current scale, say 1, and
            // puts it back at 6.
            s.savedScale[k] = engine().timeScale;
            engine().timeScale = std::max(0.f, sp.scale);
            s.inside[k] = 1;
          } else if (!in && s.inside[k]) {
            engine().timeScale = s.savedScale[k];
            s.inside[k] = 0;
          }
        }
        break;
      case TimelineTrackType::Navigation:
        for (auto& k : t.keys) {
          if (skipping_ || !crossed(k.time) || !s.agent) continue;
          Component* agent = s.agent.get();
          Arg dest = k.destination;
          engine().Guard(agent, "MoveTo", [&] { TypeRegistry::Call(agent, "MoveTo", dest); });
          // The call may have stopped or destroyed the player, so t and s must not be used again
          // before this test.
          if (!self || !playing_) return;
        }
        break;
      case TimelineTrackType::Signal:
        for (auto& k : t.keys) {
          if (skipping_ || !crossed(k.time)) continue;
          k.calls.Invoke();
          if (!self || !playing_) return;
        }
        break;
      case TimelineTrackType::Subtitle: {
        int at = -1;
        for (size_t k = 0; k < t.spans.size() && at < 0; ++k)
          if (inSpan(t.spans[k])) at = static_cast<int>(k);
        if (at == s.lastText) break;
        // Set before Say: if the call stops the timeline, Finish sees the line as shown and clears
        // it. Adjacent spans replace each other's text with no empty call between.
        s.lastText = at;
        Say(i, at >= 0 ? t.spans[at].text : std::string());
        if (!self || !playing_) return;
        break;
      }
    }
  }
}

// Clears each flag as it restores, so a second call changes nothing.
void TimelinePlayer::EndDilation() {
  for (size_t i = 0; i < tracks.size() && i < state_.size(); ++i) {
    TrackState& s = state_[i];
    // The earliest saved value wins when spans overlap: restore in reverse order of entry.
    for (size_t k = s.inside.size(); k-- > 0;)
      if (s.inside[k]) {
        engine().timeScale = s.savedScale[k];
        s.inside[k] = 0;
      }
  }
}

void TimelinePlayer::Finish() {
  // Cleared first, so a Stop from any call below does nothing, such as when an activation track
  // hides the player's own object. Callers set reachedEnd_ beforehand because listeners may read
  // it.
  playing_ = false;
  paused_ = false;
  EndDilation();
  for (size_t i = 0; i < tracks.size() && i < state_.size(); ++i) {
    TimelineTrack& t = tracks[i];
    GameObject* target = t.target.get();
    if (t.type != TimelineTrackType::Activation || !target) continue;
    if (t.after == TimelineAfter::Active)
      target->SetActive(true);
    else if (t.after == TimelineAfter::Inactive)
      target->SetActive(false);
    else if (t.after == TimelineAfter::Revert)
      target->SetActive(state_[i].wasActive);
  }
  Ref<Component> self(this);
  // A line still on screen goes with the timeline.
  for (size_t i = 0; i < tracks.size() && i < state_.size() && self; ++i)
    if (tracks[i].type == TimelineTrackType::Subtitle && state_[i].lastText >= 0) {
      state_[i].lastText = -1;
      Say(i, std::string());
    }
  if (!self) return;
  stopped.Invoke(*this);
  // Tested again because a `stopped` listener may have destroyed the player.
  if (self) onStopped.Invoke();
}

}  // namespace wh
