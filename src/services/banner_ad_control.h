#pragma once
// A banner slot: requests a test banner when it starts and shows it as a strip at the top or the
// bottom of the screen; hidden while the component is disabled.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/registry.h"

namespace wh {

class BannerAdControl : public Component {
 public:
  enum class Position { Bottom, Top };
  Position position = Position::Bottom;
  Vec2 size{320, 50};
  bool showOnLoad = true;
  EventList onAdLoaded, onAdFailed, onAdShown, onAdHidden;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void ShowBanner();
  void HideBanner();
  bool loaded() const { return loaded_; }
  GameObject* banner() const { return banner_.get(); }

 private:
  void Build();
  bool loaded_ = false, requested_ = false;
  Ref<GameObject> banner_;
};

template <>
struct Codec<BannerAdControl::Position> {
  static void Read(BannerAdControl::Position& v, const json& j, RefResolver&);
  static json Write(const BannerAdControl::Position& v, RefResolver&) {
    return v == BannerAdControl::Position::Top ? "Top" : "Bottom";
  }
};

}  // namespace wh
