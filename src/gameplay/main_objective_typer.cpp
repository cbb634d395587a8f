/*
 * Runs one typing sequence from Start, with a looping sound that lasts as long as the typing, and
 * holds the helper that tells how many bytes each step adds.
 */
#include "gameplay/main_objective_typer.h"

#include <algorithm>

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(MainObjectiveTyper) {
  t.Field("objectiveText", &MainObjectiveTyper::objectiveText)
      .Field("objectiveTextDialogue", &MainObjectiveTyper::objectiveTextDialogue)
      .Field("ac", &MainObjectiveTyper::ac)
      .Field("btnOk", &MainObjectiveTyper::btnOk);
}

void MainObjectiveTyper::Start() {
  StartSequence(Typer());
}

TimedSequence MainObjectiveTyper::Typer() {
  co_await WaitReal(0.5f);
  objectiveText->text.clear();
  ac->loop = true;
  ac->Play();
  co_await WaitReal(0.025f);
  for (size_t i = 0, len = 0; i < objectiveTextDialogue.size(); i += len) {
    len = Utf8CharLength(objectiveTextDialogue, i);
    objectiveText->text.append(objectiveTextDialogue, i, len);
    co_await WaitReal(0.02f);
  }
  ac->Stop();
  btnOk->SetActive(true);
}

// The lead byte gives the length: 0xC3 means 2, 0xE2 means 3, and ASCII or a stray continuation
// byte means 1. A character cut off at the end is clipped to what is left. `i` must lie inside the
// text; the result is then at least 1, so the typing loops always advance.
size_t Utf8CharLength(const std::string& text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
  return std::min(len, text.size() - i);
}

}  // namespace wh
