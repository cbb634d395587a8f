#include "gameplay/main_objective_typer.h"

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
  co_await TypeInto(objectiveText, objectiveTextDialogue, 0.02f);
  ac->Stop();
  btnOk->SetActive(true);
}

TimedSequence TypeInto(Ref<Text> label, std::string text, float step) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xf0)
      len = 4;
    else if (c >= 0xe0)
      len = 3;
    else if (c >= 0xc0)
      len = 2;
    len = std::min(len, text.size() - i);
    label->text.append(text, i, len);
    i += len;
    co_await WaitReal(step);
  }
}

}  // namespace wh
