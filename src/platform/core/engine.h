#pragma once
// The engine: owns scenes and objects, steps frames in the contract's order, keeps time,
// schedules sequences and delayed calls, and hosts the platform services.
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scheduler.h"

namespace wh {

class PreferencesStore;
class Scene;
class SceneManager;

// A platform facility stepped by the engine (input, physics, animation, audio, rendering...).
// Created on first use through Engine::service<T>(); T needs a constructor taking Engine&.
class EngineService {
 public:
  virtual ~EngineService() = default;
  // Lower runs first within each step.
  virtual int order() const { return 0; }
  virtual void OnInput() {}                                      // step 1
  virtual void OnFixedStep(float /*dt*/) {}                      // step 2, once per fixed step
  virtual void OnAnimate(float /*dt*/, float /*unscaledDt*/) {}  // step 6
  virtual void OnEndOfFrame() {}  // after the scene load step: flushes
  virtual void OnRender() {}      // step 9
  // An object is about to be deleted (after its OnDestroy).
  virtual void OnObjectDestroyed(GameObject& /*obj*/) {}
};

struct EngineOptions {
  float frameTime = 1.f / 60.f;  // fixed unscaled frame time of headless runs
  float fixedStep = 1.f / 50.f;  // physics step
  int maxFixedSteps = 5;
  std::string dataDir;    // empty: preferences in memory
  std::string assetsDir;  // empty: the source tree's assets/
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineOptions opts = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this thread (the most recently created one still alive).
  static Engine* current();

  const EngineOptions& options() const { return opts_; }

  // ---- frames ----
  void Frame();                  // one frame of the fixed frame time
  void Frame(float unscaledDt);  // one frame of the given real duration
  void RunFrames(int n);
  void RunFor(float seconds);  // whole frames until `seconds` of real time have passed

  // ---- time ----
  float timeScale = 1.f;
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double realtime() const { return realtime_; }
  long frameCount() const { return frameCount_; }
  float fixedDeltaTime() const { return opts_.fixedStep; }

  // ---- objects ----
  // A new active object at the root of the active scene (or under `parent`).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Destroyed at the end of this frame: its handles become empty then.
  void Destroy(GameObject* obj);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* obj);
  GameObject* Find(std::string_view path) const;  // by path from a scene root
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    ForEachObject([&](GameObject& o) {
      if (!found && o.activeInHierarchy()) found = o.GetComponent<T>();
    });
    return found;
  }
  // Every component of a type on active objects, or on all objects with `includeInactive`.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    FindObjectsOfType(out, includeInactive);
    return out;
  }
  // The same into `out`, which a caller keeps so that its storage is reused from frame to frame.
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    ForEachObject([&](GameObject& o) {
      if (!includeInactive && !o.activeInHierarchy()) return;
      for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
  }
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;
  int objectCount() const;

  SceneManager& scenes() { return *sceneManager_; }
  Scene& activeScene();
  Scene& persistentScene() { return *persistent_; }
  Scheduler& scheduler() { return scheduler_; }
  PreferencesStore& prefs() { return *prefs_; }

  // ---- services ----
  template <class T>
  T& service() {
    auto it = serviceIndex_.find(typeid(T));
    if (it != serviceIndex_.end()) return static_cast<T&>(*it->second);
    auto s = std::make_unique<T>(*this);
    T& ref = *s;
    AddService(typeid(T), std::move(s));
    return ref;
  }
  template <class T>
  T* findService() const {
    auto it = serviceIndex_.find(typeid(T));
    return it == serviceIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // ---- quitting ----
  void Quit(int exitCode = 0);
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }

  // Runs fn; an error raised inside is logged with object and component names and swallowed.
  // Returns false when it failed.
  // A template rather than a std::function: callbacks run every frame, and a closure too big
  // for std::function's own storage would be allocated on each call.
  template <class F>
  bool Guard(const Component* c, const char* what, F&& fn) {
    try {
      fn();
      return true;
    } catch (...) {
      Failed(c, what, std::current_exception());
    }
    return false;
  }
  template <class F>
  bool Guard(std::string_view where, F&& fn) {
    try {
      fn();
      return true;
    } catch (...) {
      Failed(where, std::current_exception());
    }
    return false;
  }

  // Lifecycle entry points used by objects, scenes and loaders.
  void AwakeAndEnable(GameObject& root);  // on an active subtree that just came to life
  // On the active subtrees of a load, together, so that execution order spans all of them.
  void AwakeAndEnable(const std::vector<GameObject*>& roots);
  void CallOnEnable(Component& c);
  void CallOnDisable(Component& c);
  void CallAwake(Component& c);
  // Something changed which components run or their order (activation, enabling, adding,
  // reparenting, destruction): the run list is gathered again before the next Start step.
  void RunListChanged() { runListDirty_ = true; }

 private:
  friend class Scene;
  friend class SceneManager;
  void AddService(std::type_index t, std::unique_ptr<EngineService> s);
  // Logs an error raised by a callback of `c` with the object and component names.
  void Failed(const Component* c, const char* what, std::exception_ptr error);
  void Failed(std::string_view where, std::exception_ptr error);
  void CollectRunnable(GameObject& o, std::vector<Component*>& out);
  void AwakeAndEnable(GameObject* const* roots, size_t count);
  void SortByExecutionOrder(std::vector<Component*>& list);
  void DestroyNow(GameObject* obj);
  void RunLateDestroy();

  EngineOptions opts_;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  double time_ = 0, realtime_ = 0;
  double fixedAccumulator_ = 0;
  long frameCount_ = 0;
  bool quit_ = false;
  int exitCode_ = 0;

  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<SceneManager> sceneManager_;
  std::unique_ptr<PreferencesStore> prefs_;
  Scheduler scheduler_;
  std::vector<std::unique_ptr<EngineService>> services_;
  std::map<std::type_index, EngineService*> serviceIndex_;

  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Ref<Component>> pendingDestroyComponents_;
  std::vector<Component*> runList_;
  bool runListDirty_ = true;
  bool unstarted_ = false;               // the run list may hold components that have not started
  std::vector<Component*> sortScratch_;  // kept between frames: no allocation per frame
  std::vector<int> sortOrders_;
  // The components being woken, a list per nesting of AwakeAndEnable (a callback may activate
  // more); a deque, so that a deeper list does not move an outer one.
  std::deque<std::vector<Ref<Component>>> wakeLists_;
  size_t wakeDepth_ = 0;
};

// Static shortcuts to the current engine's clock, as game code reads it.
struct Time {
  static float deltaTime() { return Engine::current()->deltaTime(); }
  static float unscaledDeltaTime() { return Engine::current()->unscaledDeltaTime(); }
  static double time() { return Engine::current()->time(); }
  static double realtimeSinceStartup() { return Engine::current()->realtime(); }
  static long frameCount() { return Engine::current()->frameCount(); }
  static float timeScale() { return Engine::current()->timeScale; }
  static void SetTimeScale(float s) { Engine::current()->timeScale = s < 0 ? 0 : s; }
};

}  // namespace wh
