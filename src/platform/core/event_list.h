#pragma once
// Event lists: calls bound in scene data (target object, component, operation, optional argument)
// plus listeners added in code. Each call runs inside the engine's error boundary.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/object.h"

namespace wh {

class GameObject;

// The optional argument of a bound call or delayed call.
using Arg = std::variant<std::monostate, int, float, std::string, bool, Ref<GameObject>>;

struct EventCall {
  Ref<GameObject> target;
  std::string component;  // registered type name
  std::string op;         // operation name
  Arg arg;
  bool hasArg = false;
};

class EventList {
 public:
  using Listener = std::function<void()>;
  using ListenerId = int;

  std::vector<EventCall> calls;

  // Runs every bound call, then every listener, in order. A call whose target is gone, or
  // that fails, logs one error and the rest still run.
  void Invoke() const;
  // Only the bound calls; a call bound without an argument of its own gets `dynamic` (a slider
  // passes its new value this way).
  void InvokeCalls(const Arg& dynamic = {}) const;
  ListenerId AddListener(Listener l);
  void RemoveListener(ListenerId id);
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  bool empty() const { return calls.empty() && listeners_.empty(); }

 private:
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId next_ = 1;
};

}  // namespace wh
