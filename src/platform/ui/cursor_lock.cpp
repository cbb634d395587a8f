/*
 * Keeps a wish, wanted_, and a pause flag, and writes their result into the shared Cursor state,
 * which the windowed loop then applies to the window. Lock and Unlock only change the wish, so
 * they take effect at the next Update.
 */
#include "platform/ui/cursor_lock.h"

#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(CursorLock) {
  t.Field("lockOnStart", &CursorLock::lockOnStart)
      .Op("Lock", &CursorLock::Lock)
      .Op("Unlock", &CursorLock::Unlock);
}

void CursorLock::Start() {
  wanted_ = lockOnStart;
  Apply();
}

void CursorLock::Update() {
  Input& in = Input::Get();
  // Pausing leaves wanted_ alone, so the pointer locks again by itself when time resumes, unless
  // the wish was cleared meanwhile.
  paused_ = engine().timeScale == 0;
  if (in.GetBackKeyDown()) wanted_ = false;
  // The mouse (pointer -1) pressed on the view itself takes the pointer back for looking.
  if (!paused_ && !wanted_)
    for (const PointerEvent& e : in.pointerEvents())
      if (e.id == -1 && e.phase == PointerEvent::Phase::Down &&
          !UISystem::Get().Raycast(e.position))
        wanted_ = true;
  Apply();
}

void CursorLock::OnDisable() {
  wanted_ = false;
  Apply();
}

void CursorLock::Apply() {
  bool lock = locked();
  Cursor::lockState = lock ? CursorLockMode::Locked : CursorLockMode::None;
  Cursor::visible = !lock;
}

}  // namespace wh
