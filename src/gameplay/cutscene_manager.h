#pragma once
// The story's cutscenes. Declared here with the two the world starts (the police man's and the
// kid's, from their locks); the timelines and their ends are built on top of it.
#include "platform/core/component.h"

namespace wh {

class CutsceneManager : public Component {
 public:
  int policeCutscenes = 0, kidCutscenes = 0;  // how often each was asked for

  void Start() override;
  void PoliceCutscene();
  void KidCutscene();
};

}  // namespace wh
