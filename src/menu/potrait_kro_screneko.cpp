/*
 * Chooses between the consent screen and what follows it from the stored "Accepted" value, and
 * applies the screen settings at each enable. The gate works only with isConsent set; the screen
 * settings apply regardless.
 */
#include "menu/potrait_kro_screneko.h"

#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "menu/screen_ratio.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"

namespace wh {

WH_COMPONENT(PotraitKroScreneko) {
  t.Field("isConsent", &PotraitKroScreneko::isConsent)
      .Field("consentObj", &PotraitKroScreneko::consentObj)
      .Field("consentNext", &PotraitKroScreneko::consentNext)
      .Field("sleepTime_On", &PotraitKroScreneko::sleepTime_On)
      .Op("Accept", &PotraitKroScreneko::Accept);
}

void PotraitKroScreneko::OnEnable() {
  if (isConsent) {
    if (PreferencesStore::Get().GetInt("Accepted", 0) == 0) {
      consentObj->SetActive(true);
    } else {
      consentObj->SetActive(false);
      consentNext->SetActive(true);
    }
  }
  Screen::sleepTimeout = sleepTime_On ? SleepTimeout::NeverSleep : SleepTimeout::SystemSetting;
  Application::targetFrameRate = kFrameRate;
  // 1920x1080 comes back as (16, 9), an aspect of about 1.78. A side of zero gives (1, 1), so the
  // division is defined.
  Vec2 r = AspectRatio::GetAspectRatio(Screen::width(), Screen::height());
  if (Camera* cam = Camera::main()) cam->aspect = r.x / r.y;
}

void PotraitKroScreneko::Accept() {
  // The sound is skipped when there is no controller or sound manager; the acceptance is stored
  // either way.
  if (GameController* reg = GameController::Instance.get(); reg && reg->ref_SoundManager)
    reg->ref_SoundManager->BtnClickSound();
  PreferencesStore::Get().SetInt("Accepted", 1);
  consentObj->SetActive(false);
  consentNext->SetActive(true);
}

}  // namespace wh
