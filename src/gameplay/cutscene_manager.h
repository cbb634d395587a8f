#pragma once
// The story's cutscenes 1 to 4 (police, wife, kid, final): starting one hides the actors its
// timeline replaces and shows its object; its end (called by the cutscene's CutsceneCallback)
// brings the actors back, moves the objective on or wins the game. The intro (0) is started by
// the gameplay controller. An unset actor is reported once and its step skipped; an unset
// cutscene is reported once and its end runs at once.
#include "gameplay/story_refs.h"
#include "platform/core/component.h"

namespace wh {

class CutsceneManager : public Component {
 public:
  Ref<GameObject> policeMan;
  Ref<GameObject> policeCutscene;
  Ref<GameObject> standingMan;
  Ref<GameObject> velda;
  Ref<GameObject> knife;
  Ref<GameObject> wifeCutscene;
  Ref<GameObject> kidCutscene;
  Ref<GameObject> kidMonster;
  Ref<GameObject> kid;
  Ref<GameObject> kidMonster2;
  Ref<GameObject> finalCutscene;

  int policeCutscenes = 0, kidCutscenes = 0;  // how often each was asked for

  void Start() override;
  void PoliceCutscene();
  void PoliceCutsceneEnd();
  void WifeCutscene();
  void WifeCutsceneEnd();
  void KidCutscene();
  void KidCutsceneEnd();
  void FinalCutscene();
  void FinalCutsceneEnd();

 private:
  void Play(const Ref<GameObject>& cutscene, const char* field, void (CutsceneManager::*end)());
  StoryRefs refs_{this};
};

}  // namespace wh
