/*
 * Steps through a list of pictures and store packages, with one picture on screen and at most one
 * loaded ahead. Next picks an address, Download stores the picture through Arrived, and Show puts
 * it on the image and sets the timer for the next showing. The loaded and the shown entry have
 * separate indices, so a click opens the page of the picture on screen.
 */
#include "promo/picture_rotation.h"

#include "platform/bridge/application.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/ui/image.h"
#include "promo/catalogue_document.h"
#include "promo/fetch_ads_data.h"
#include "promo/picture_download.h"

namespace wh {

std::string PictureRotation::Next(bool (*installed)(std::string_view), int* dropped) {
  *dropped = -1;
  if (total < 1) return {};
  // The count may be above what is left of the lists; never index past them.
  int size = static_cast<int>(std::min(links.size(), packages.size()));
  if (size == 0) return {};
  // With size 2, index 1 steps to 2 and wraps to 0; a start at -1 gives entry 0 first.
  ++linkNumber;
  if (linkNumber >= total || linkNumber >= size) linkNumber = 0;
  if (installed(packages[linkNumber])) {
    *dropped = linkNumber;
    return {};
  }
  return links[linkNumber];
}

// Returns whether the list is now empty; an index out of range removes nothing.
bool PictureRotation::Drop(int index) {
  if (index < 0 || index >= static_cast<int>(links.size())) return links.empty();
  links.erase(links.begin() + index);
  if (index < static_cast<int>(packages.size())) packages.erase(packages.begin() + index);
  total = static_cast<int>(links.size());
  return total == 0;
}

// True only for the first picture, which Download then announces through first(); later ones wait
// in loaded for the next Show.
bool PictureRotation::Arrived(SpritePtr sprite) {
  loaded = std::move(sprite);
  if (firstTime != 0) return false;
  firstTime = 1;
  return true;
}

// The coroutine uses this object after each wait, so the rotation must outlive it.
TimedSequence PictureRotation::Download(std::string url, WebLimits limits,
                                        std::function<void()> first) {
  limits.allowFile = FetchAdsData::catalogueIsLocal;
  PictureDownload picture(url, limits);
  while (!picture.Done()) co_await NextFrame();
  if (!picture.sprite) {
    Log::Warningf("cross-promotion: {} picture {} not shown: {}", what, url, picture.error);
    co_return;
  }
  if (Arrived(std::move(picture.sprite))) first();
}

bool PictureRotation::Show(Component& owner, GameObject* object, bool visible) {
  int count = total;
  if (!object) {
    Log::Errorf("cross-promotion: no {} object to show the picture on", what);
    return false;
  }
  object->SetActive(false);
  if (count < 1) return false;
  owner.CancelInvoke(showOp);
  // Nothing has loaded yet: the object stays hidden and no timer is set, so a later call has to
  // show the picture.
  if (!loaded) {
    showed = false;
    return true;
  }
  showed = true;
  // Next may move linkNumber on while this picture is still up.
  shownID = linkNumber;
  if (auto* image = object->GetComponent<Image>()) image->sprite = loaded;
  if (visible && shownID >= 0 && shownID < static_cast<int>(packages.size()))
    Log::Infof("cross-promotion: {} shows {}", what, packages[shownID]);
  loaded = nullptr;
  if (visible) object->SetActive(true);
  int seconds = 0;
  std::string period = PreferencesStore::Get().GetString(periodKey);
  // "30" calls showOp again in 30 seconds; "0" sets no timer.
  if (CatalogueDocument::ParseCount(period, &seconds) && seconds > 0)
    owner.Invoke(showOp, static_cast<float>(seconds));
  else
    Log::Errorf("cross-promotion: {} '{}' is no whole number of seconds; the {} stays as it is",
                periodKey, period, what);
  return true;
}

// The loaded picture is kept, so a later Show can use it straight away.
void PictureRotation::Hide(Component& owner, GameObject* object) {
  showed = false;
  owner.CancelInvoke(showOp);
  if (object) object->SetActive(false);
}

void PictureRotation::Click() const {
  if (shownID < 0 || shownID >= static_cast<int>(packages.size())) {
    Log::Warningf("cross-promotion: the {} on screen has left the list; no page opened", what);
    return;
  }
  Application::OpenURL("market://details?id=" + packages[shownID]);
}

}  // namespace wh
