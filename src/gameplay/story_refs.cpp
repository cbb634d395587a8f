/*
 * Guards story steps against unset scene references: a set object is switched, an unset one is
 * passed over with a warning.
 */
#include "gameplay/story_refs.h"

#include <algorithm>

#include "platform/core/log.h"

namespace wh {

// Fields are told apart by name alone, so two references reported under one name share a single
// warning.
void StoryRefs::Missing(const std::string& field) {
  if (std::find(warned_.begin(), warned_.end(), field) != warned_.end()) return;
  warned_.push_back(field);
  Log::Warningf("{} on '{}': '{}' is not set; the steps that need it are skipped",
                owner_->typeName(), owner_->gameObject()->Path(), field);
}

void StoryRefs::Show(const Ref<GameObject>& obj, bool on, const char* field) {
  if (GameObject* o = Get(obj, field)) o->SetActive(on);
}

void StoryRefs::ShowAll(const std::vector<Ref<GameObject>>& list, bool on, const char* field) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (GameObject* o = list[i].get())
      o->SetActive(on);
    else
      Missing(std::string(field) + "[" + std::to_string(i) + "]");
  }
}

}  // namespace wh
