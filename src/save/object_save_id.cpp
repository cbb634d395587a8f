#include "save/object_save_id.h"

namespace wh {

WH_COMPONENT(ObjectSaveID) {
  t.Field("objectID", &ObjectSaveID::objectID).Field("objectType", &ObjectSaveID::objectType);
}

}  // namespace wh
