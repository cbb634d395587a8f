/*
 * Fires an event in two passes: scene-bound calls, whose component and operation are looked up by
 * name on each firing, then listeners added in code. Every entry has its own Guard, so one failure
 * doesn't stop the next.
 */
#include "platform/core/event_list.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace wh {

void EventList::Invoke() const {
  InvokeCalls();
  // Listeners may remove themselves while running: iterate over a copy.
  auto ls = listeners_;
  for (auto& entry : ls) Engine::current()->Guard("event listener", [&] { entry.second(); });
}

void EventList::InvokeCalls(const Arg& dynamic) const {
  Engine* e = Engine::current();
  for (const EventCall& call : calls) {
    e->Guard("event call " + call.component + "." + call.op, [&] {
      GameObject* target = call.target.get();
      if (!target)
        throw MissingReferenceError("MissingReference: the target object of " + call.component +
                                    "." + call.op + " does not exist");
      const ComponentType* t = TypeRegistry::Find(call.component);
      Component* c = nullptr;
      // Types match exactly, and with no break the last matching component gets the call. An
      // unregistered name leaves t null and ends in the same error as a missing component.
      for (auto& comp : target->components())
        if (t && comp->type() == t) c = comp.get();
      if (!c)
        throw MissingReferenceError("MissingReference: '" + target->Path() + "' has no " +
                                    call.component);
      TypeRegistry::Call(c, call.op, call.hasArg ? call.arg : dynamic);
    });
  }
}

EventList::ListenerId EventList::AddListener(Listener l) {
  listeners_.emplace_back(next_, std::move(l));
  return next_++;
}

void EventList::RemoveListener(ListenerId id) {
  // An unknown id removes nothing.
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

}  // namespace wh
