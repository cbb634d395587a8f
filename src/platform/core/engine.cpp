/*
 * Owns the scenes, services, scheduler and preferences and takes them through the same phases each
 * frame. CreateObject links an object into a tree, AwakeAndEnable wakes it, and Frame gathers the
 * runnable components into runList_, starts the new ones and updates them. Destroy only marks and
 * queues; RunLateDestroy deletes later in the frame, which lets the update loop hold plain
 * pointers. Changes to objects set runListDirty_, which has the list gathered again next frame and
 * turns on extra checks for the rest of the current one.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace wh {

namespace {
// One per thread, so engines on different threads do not replace each other as the current one.
thread_local Engine* tCurrent = nullptr;
thread_local std::vector<Engine*> tLive;  // engines of this thread, oldest first
}  // namespace

Engine* Engine::current() {
  return tCurrent;
}

Engine::Engine(EngineOptions opts) : opts_(std::move(opts)), scheduler_(*this) {
  tLive.push_back(this);
  tCurrent = this;
  if (opts_.assetsDir.empty()) opts_.assetsDir = DefaultAssetsDir();
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  sceneManager_ = std::make_unique<SceneManager>(*this);
  std::string prefsPath;
  if (!opts_.dataDir.empty() && EnsureDir(opts_.dataDir)) prefsPath = opts_.dataDir + "/prefs.db";
  prefs_ = std::make_unique<PreferencesStore>(prefsPath);
  Log::SetClock(0, 0);
}

Engine::~Engine() {
  // Callbacks that run during the teardown then find this engine through current(), even if
  // another was current before.
  tCurrent = this;
  // Objects end before the services they use; each gets OnDisable and OnDestroy.
  sceneManager_.reset();
  persistent_.reset();
  // Flushed after the objects have ended, so that what their last callbacks stored is included.
  prefs_->Flush();
  services_.clear();
  serviceIndex_.clear();
  // The newest engine still alive becomes current again, whatever order engines end in.
  std::erase(tLive, this);
  tCurrent = tLive.empty() ? nullptr : tLive.back();
}

Scene& Engine::activeScene() {
  return sceneManager_->active();
}

void Engine::AddService(std::type_index t, std::unique_ptr<EngineService> s) {
  // The index keeps a plain pointer. It stays good through the sort below, which moves the owning
  // pointers and not the services.
  serviceIndex_[t] = s.get();
  services_.push_back(std::move(s));
  // Stable, so services of equal order run in the order they were added.
  std::stable_sort(services_.begin(), services_.end(),
                   [](auto& a, auto& b) { return a->order() < b->order(); });
}

// ---- frames ----

void Engine::Frame() {
  Frame(opts_.frameTime);
}

void Engine::RunFrames(int n) {
  // Quit is looked at between frames, so the frame that asks for it still runs to its end.
  for (int i = 0; i < n && !quit_; ++i) Frame();
}

void Engine::RunFor(float seconds) {
  // The slack absorbs rounding: if a hundred frames of 0.01 add up to 0.99999998, a run of one
  // second stops there instead of taking one frame more.
  double end = realtime_ + seconds - 1e-6;
  while (realtime_ < end && !quit_) Frame();
}

void Engine::Frame(float unscaledDt) {
  Engine* prev = tCurrent;
  tCurrent = this;
  // A bad step counts as zero, so the clocks never run backwards or turn into NaN; the frame
  // itself still runs.
  if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDt;
  // With a scale of 0 scaled time stands still and adds nothing for physics, while Update is still
  // called and realtime_ goes on.
  float scale = std::isfinite(timeScale) && timeScale > 0 ? timeScale : 0.f;
  deltaTime_ = unscaledDt * scale;
  time_ += deltaTime_;
  realtime_ += unscaledDt;
  Log::SetClock(frameCount_, time_);

  // 1. input
  for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnInput();

  // 2. physics: fixed steps of scaled time from the accumulator
  fixedAccumulator_ += deltaTime_;
  int steps = 0;
  // The small tolerance lets a sum that rounding left just short of a step count as one. With a
  // step of 0.02, a frame of 0.05 runs two steps and leaves 0.01 for the next.
  while (fixedAccumulator_ + 1e-9 >= opts_.fixedStep && steps < opts_.maxFixedSteps) {
    fixedAccumulator_ -= opts_.fixedStep;
    ++steps;
    // Walked by index, since a service added from inside a callback may reallocate the vector.
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnFixedStep(opts_.fixedStep);
  }
  // At the cap the backlog is cut to one step, so a slow frame is not paid for over many later
  // ones. With a step of 0.02 and a cap of 5, a frame of 0.5 runs 0.1 and drops the remaining 0.4
  // to 0.02.
  if (steps == opts_.maxFixedSteps)
    fixedAccumulator_ = std::min<double>(fixedAccumulator_, opts_.fixedStep);

  // 3 and 4: Start of new components, then Update in scene order.
  // Objects are deleted only at the late-destruction step, which marks the list changed, so these
  // pointers stay valid; what changes during the frame takes effect with the next frame.
  if (runListDirty_) {
    // Cleared before gathering, so a change made by Start or Update below sets it again and is
    // picked up next frame.
    runListDirty_ = false;
    runList_.clear();
    for (auto& r : activeScene().roots_) CollectRunnable(*r, runList_);
    for (auto& r : persistent_->roots_) CollectRunnable(*r, runList_);
    SortByExecutionOrder(runList_);
    unstarted_ =
        std::any_of(runList_.begin(), runList_.end(), [](auto* c) { return !c->started_; });
  }
  // While nothing has changed since the list was gathered, every entry is known to be active,
  // enabled and not being destroyed, so only a change makes the full check necessary.
  auto skip = [this](const Component* c) {
    return runListDirty_ && (c->destroyPending_ || !c->isActiveAndEnabled());
  };
  if (unstarted_) {
    unstarted_ = false;
    for (Component* c : runList_) {
      if (c->started_) continue;
      if (skip(c)) {
        // Keeps the Update loop reading started_. A component passed over here may be switched on
        // again by a later Start, and it must not get Update before its own Start.
        unstarted_ = true;
        continue;
      }
      // Set before the call, so a Start that throws is logged once and not tried again each frame.
      c->started_ = true;
      try {
        c->Start();
      } catch (...) {
        Failed(c, "Start", std::current_exception());
      }
    }
  }
  // Components are reached through pointers, so over a large list each one's line is fetched
  // some entries ahead instead of waited for. With every entry started, its flag needs no read.
  constexpr size_t kAhead = 8;
  const bool allStarted = !unstarted_;
  // Pointer and count can be taken once because creating and destroying objects only sets the
  // dirty flag and leaves runList_ alone.
  Component* const* list = runList_.data();
  const size_t count = runList_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(list[i + kAhead]);
    Component* c = list[i];
    if ((!allStarted && !c->started_) || skip(c)) continue;
    try {
      c->Update();
    } catch (...) {
      Failed(c, "Update", std::current_exception());
    }
  }

  // 5. sequences, then delayed calls
  scheduler_.ResumeSequences();
  scheduler_.RunDelayedCalls();

  // 6. animation, timelines, tweens
  for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnAnimate(deltaTime_, unscaledDt);

  // 7. late destruction
  RunLateDestroy();

  // 8. scene loads
  sceneManager_->ApplyPending();
  // Run again for what the scene change and its callbacks queued, so it is gone before the
  // end-of-frame step and rendering.
  RunLateDestroy();

  for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnEndOfFrame();
  prefs_->Flush();

  // 9. render
  if (!opts_.headless)
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnRender();
  // Gives the thread back to the engine that was current before, which matters when one engine's
  // frame is run from inside another's.
  tCurrent = prev ? prev : this;
}

namespace {
bool RunsBefore(const Component* a, const Component* b) {
  return a->executionOrder() < b->executionOrder();
}
void CollectToWake(GameObject& o, std::vector<Ref<Component>>& out) {
  // An inactive object hides its whole subtree. Disabled components are still collected: they get
  // Awake, and CallOnEnable then turns them away.
  if (!o.activeSelf()) return;
  for (auto& c : o.components()) out.emplace_back(c.get());
  for (auto& ch : o.children()) CollectToWake(*ch, out);
}
}  // namespace

// Stable, so scene order holds within one execution order. Types declare few distinct orders
// (most keep 0), so one pass per order present beats a comparison sort; most frames are sorted.
void Engine::SortByExecutionOrder(std::vector<Component*>& list) {
  std::vector<int>& orders = sortOrders_;
  orders.resize(list.size());
  // Scratch kept from call to call (the list is sorted again after every change to it).
  static thread_local std::vector<int> distinct;
  distinct.clear();
  bool sorted = true;
  for (size_t i = 0; i < list.size(); ++i) {
    orders[i] = list[i]->executionOrder();
    // The search through the distinct orders is needed only where the value changes, and a drop
    // between neighbours is what shows the list is unsorted.
    if (i == 0 || orders[i] != orders[i - 1]) {
      if (i > 0 && orders[i] < orders[i - 1]) sorted = false;
      if (std::find(distinct.begin(), distinct.end(), orders[i]) == distinct.end())
        distinct.push_back(orders[i]);
    }
  }
  if (sorted) return;
  // For components A, B, C, D with orders 0, 5, 0, -1 the passes run for -1, 0 and 5 and give D,
  // A, C, B.
  std::sort(distinct.begin(), distinct.end());
  std::vector<Component*>& out = sortScratch_;
  out.clear();
  for (int d : distinct)
    for (size_t i = 0; i < list.size(); ++i)
      if (orders[i] == d) out.push_back(list[i]);
  // Swapped rather than copied, so both buffers keep their capacity for the next sort.
  list.swap(out);
}

void Engine::CollectRunnable(GameObject& o, std::vector<Component*>& out) {
  // Testing each object's own flag on the way down from the root amounts to testing the whole
  // hierarchy, without climbing the parents for each component.
  if (!o.activeSelf_ || o.destroyPending_) return;
  for (auto& c : o.components_)
    if (c->enabled_ && c->awoken_ && !c->destroyPending_) out.push_back(c.get());
  for (auto& ch : o.children_) CollectRunnable(*ch, out);
}

// ---- errors ----

void Engine::Failed(const Component* c, const char* what, std::exception_ptr error) {
  try {
    // Thrown again to get at its type: only exceptions derived from std::exception carry a message
    // to log.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::string where = c && *c->life() ? fmt::format("{} of {} on '{}'", what, c->typeName(),
                                                      c->gameObject()->Path())
                                        : std::string(what);
    Log::Errorf("{}: {}", where, e.what());
  } catch (...) {
    Log::Errorf("{}: unknown error", what);
  }
}

void Engine::Failed(std::string_view where, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Errorf("{}: {}", where, e.what());
  } catch (...) {
    Log::Errorf("{}: unknown error", where);
  }
}

// ---- lifecycle ----

void Engine::CallAwake(Component& c) {
  if (c.awoken_) return;
  // Set before the call, so that waking the object again from inside its own Awake does not repeat
  // it.
  c.awoken_ = true;
  runListDirty_ = true;
  Guard(&c, "Awake", [&c] { c.Awake(); });
}

void Engine::CallOnEnable(Component& c) {
  // enableCalled_ pairs this with CallOnDisable: two requests in a row reach the component once,
  // and one that never got OnEnable gets no OnDisable.
  if (!c.enabled_ || c.enableCalled_ || !c.awoken_ || !c.owner_->activeInHierarchy()) return;
  c.enableCalled_ = true;
  Guard(&c, "OnEnable", [&c] { c.OnEnable(); });
}

void Engine::CallOnDisable(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  Guard(&c, "OnDisable", [&c] { c.OnDisable(); });
}

void Engine::AwakeAndEnable(GameObject& root) {
  GameObject* one = &root;
  AwakeAndEnable(&one, 1);
}

void Engine::AwakeAndEnable(const std::vector<GameObject*>& roots) {
  AwakeAndEnable(roots.data(), roots.size());
}

void Engine::AwakeAndEnable(GameObject* const* roots, size_t count) {
  // Each component gets Awake then OnEnable, in execution order, then depth-first scene order.
  // Handles guard against callbacks that destroy or deactivate what is being woken.
  if (wakeDepth_ == wakeLists_.size()) wakeLists_.emplace_back();
  // Each nesting depth has its own list, because an Awake may wake further objects and come back
  // here while this list is being walked. The reference relies on wakeLists_ keeping its elements
  // in place as it grows.
  std::vector<Ref<Component>>& list = wakeLists_[wakeDepth_++];
  struct Done {
    std::vector<Ref<Component>>& list;
    size_t& depth;
    // As a destructor this also runs when an exception leaves the function; clearing keeps the
    // list's capacity for reuse.
    ~Done() {
      list.clear();
      --depth;
    }
  } done{list, wakeDepth_};
  for (size_t i = 0; i < count; ++i)
    if (GameObject* r = roots[i]; r && r->activeInHierarchy()) CollectToWake(*r, list);
  auto before = [](const Ref<Component>& a, const Ref<Component>& b) {
    return RunsBefore(a.get(), b.get());
  };
  if (!std::is_sorted(list.begin(), list.end(), before))
    std::stable_sort(list.begin(), list.end(), before);
  for (auto& ref : list) {
    Component* c = ref.get();
    // An earlier callback in this loop may have destroyed the component or deactivated its object.
    if (!c || !c->owner_->activeInHierarchy()) continue;
    CallAwake(*c);
    // The handle is asked again because Awake itself may have ended the component.
    if (ref) CallOnEnable(*c);
  }
}

// ---- objects ----

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  // The object is only linked into its parent or the active scene here; no callback is made.
  auto o = std::make_unique<GameObject>(this, std::move(name));
  GameObject* p = o.get();
  runListDirty_ = true;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(std::move(o));
  } else {
    activeScene().AddRoot(std::move(o));
  }
  return p;
}

void Engine::Destroy(GameObject* obj) {
  if (!obj || obj->destroyPending_) return;
  // The flag makes a second Destroy of the same object do nothing, and walks over the tree skip
  // the object from now on.
  obj->destroyPending_ = true;
  pendingDestroy_.emplace_back(obj);
  runListDirty_ = true;
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  pendingDestroyComponents_.emplace_back(c);
  runListDirty_ = true;
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  while (obj->parent_) obj = obj->parent_;
  // Only roots move between scenes, so a child takes its whole tree along; a tree that is already
  // persistent stays where it is.
  if (obj->scene_ == persistent_.get()) return;
  auto owned = obj->scene_->Detach(obj);
  persistent_->AddRoot(std::move(owned));
}

// Goes through the whole subtree before the first OnDestroy, so by then every component in it has
// been disabled and its scheduled work dropped.
static void CallDestroyCallbacks(Engine& e, GameObject& o) {
  for (auto& c : o.components()) {
    e.CallOnDisable(*c);
    e.scheduler().Forget(c.get());
  }
  for (auto& ch : o.children()) CallDestroyCallbacks(e, *ch);
}

static void CallOnDestroy(Engine& e, GameObject& o) {
  for (auto& c : o.components())
    if (c->awoken()) e.Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
  for (auto& ch : o.children()) CallOnDestroy(e, *ch);
}

void Engine::DestroyNow(GameObject* obj) {
  CallDestroyCallbacks(*this, *obj);
  CallOnDestroy(*this, *obj);
  // Services hear of the children before their parent, while all of the objects still exist.
  std::function<void(GameObject&)> tell = [&](GameObject& o) {
    for (auto& ch : o.children_) tell(*ch);
    for (auto& s : services_) s->OnObjectDestroyed(o);
  };
  tell(*obj);
  std::unique_ptr<GameObject> owned;
  if (obj->parent_) {
    auto& sib = obj->parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == obj; });
    if (it != sib.end()) {
      owned = std::move(*it);
      sib.erase(it);
    }
  } else if (obj->scene_) {
    owned = obj->scene_->Detach(obj);
  }
  // Deleted only after it has left its parent's or scene's list, so nothing that runs during
  // deletion finds it there.
  owned.reset();
}

// Each round handles components before objects. What is still queued after 16 rounds waits for the
// next call, so callbacks that keep destroying things cannot hold up the frame for good.
void Engine::RunLateDestroy() {
  // Callbacks may destroy more; keep going until nothing is pending.
  for (int round = 0;
       round < 16 && (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty()); ++round) {
    auto comps = std::move(pendingDestroyComponents_);
    // A moved-from vector has no promised content, so it is emptied before callbacks add to it.
    pendingDestroyComponents_.clear();
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      CallOnDisable(*c);
      scheduler_.Forget(c);
      if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
      // OnDestroy may have led to the component's deletion, so the handle is checked before its
      // owner is touched.
      if (!r) continue;
      auto& list = c->owner_->components_;
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
      runListDirty_ = true;
    }
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& r : objs)
      if (GameObject* o = r.get()) DestroyNow(o);
  }
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    // Leaves out the whole subtree of an object waiting for destruction; inactive objects are
    // visited.
    if (o.destroyPending_) return;
    fn(o);
    // By index, since fn may add children to the object being visited.
    for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (auto& r : sceneManager_->active().roots_) walk(*r);
  for (auto& r : persistent_->roots_) walk(*r);
}

int Engine::objectCount() const {
  int n = 0;
  ForEachObject([&](GameObject&) { ++n; });
  return n;
}

GameObject* Engine::Find(std::string_view path) const {
  // One leading slash is optional: "/Room/Door" and "Room/Door" find the same object, in the
  // active scene first.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (GameObject* o = sceneManager_->active().Find(path)) return o;
  return persistent_->Find(path);
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& o) {
    // The walk cannot be stopped early, so the test on found keeps the first match.
    if (!found && o.activeInHierarchy() && o.tag == tag) found = &o;
  });
  return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  ForEachObject([&](GameObject& o) {
    if (o.activeInHierarchy() && o.tag == tag) out.push_back(&o);
  });
  return out;
}

void Engine::Quit(int exitCode) {
  // The first call decides the exit code; later ones change nothing.
  if (quit_) return;
  quit_ = true;
  exitCode_ = exitCode;
  prefs_->Flush();
}

}  // namespace wh
