#pragma once
// Scene references of the story's components (tutorial, cutscenes, trigger zones). An unset one
// is reported once per component and field, and only the step that needs it is skipped: a
// cutscene with a missing prop still ends, and the game goes on.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wh {

class StoryRefs {
 public:
  explicit StoryRefs(const Component* owner) : owner_(owner) {}

  // The target, or null after one warning naming the component, its object and the field.
  template <class T>
  T* Get(const Ref<T>& ref, const char* field) {
    T* p = ref.get();
    if (!p) Missing(field);
    return p;
  }
  // Shows or hides the object; an unset one is reported and skipped.
  void Show(const Ref<GameObject>& obj, bool on, const char* field);
  void ShowAll(const std::vector<Ref<GameObject>>& list, bool on, const char* field);
  void Missing(const std::string& field);

 private:
  const Component* owner_;
  std::vector<std::string> warned_;
};

}  // namespace wh
