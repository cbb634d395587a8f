#pragma once
// The banner and the splash rotate alike: the next entry's picture downloads while one is on
// screen, "ShowX" swaps it in every period (a repeating chain of delayed calls), an entry whose
// app got installed is dropped at its turn, and a tap opens the store page of the entry on
// screen. This holds the steps; each manager keeps its own named state and calls them.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/net/web_requests.h"
#include "platform/ui/sprite.h"

namespace wh {

struct PictureRotation {
  std::vector<std::string>& packages;
  std::vector<std::string>& links;
  int& total;
  int& linkNumber;  // entry requested last
  int& shownID;     // entry on screen
  int& firstTime;   // 1 once the first picture has arrived
  SpritePtr& loaded;
  bool& showed;
  const char* showOp;     // the delayed call that swaps pictures
  const char* periodKey;  // preference of the period in whole seconds
  const char* what;       // for the log

  // Moves to the next entry. Its picture address, or empty: nothing to request, or (with
  // *dropped set to its index) the entry's app is installed.
  std::string Next(bool (*installed)(std::string_view), int* dropped);
  // Removes entry `index`; true when none is left.
  bool Drop(int index);
  // Takes a downloaded picture; true when it is the run's first, to be shown at once.
  bool Arrived(SpritePtr sprite);
  // Downloads the picture at `url` and takes it (a picture that fails is not shown, with one
  // warning); `first` runs when it is the run's first. Started on the manager that owns it.
  TimedSequence Download(std::string url, WebLimits limits, std::function<void()> first);
  // Puts the ready picture on `object` (shown when `visible`) and schedules the next swap on
  // `owner`; false when there is no entry at all (nothing more to do).
  bool Show(Component& owner, GameObject* object, bool visible);
  void Hide(Component& owner, GameObject* object);
  void Click() const;
};

}  // namespace wh
