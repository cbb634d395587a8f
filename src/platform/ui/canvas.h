#pragma once
// Canvases (screen-space overlays, drawn by sort order), their scalers, and canvas groups that
// fade and lock whole subtrees.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace wh {

// A root canvas, or a nested one with overrideSorting, draws as one layer at its sortingOrder
// (ties in hierarchy order); a nested canvas without it draws in place inside its parent's layer.
class Canvas : public Component {
 public:
  int sortingOrder = 0;          // higher draws on top and receives the pointer first
  bool overrideSorting = false;  // nested only: sort by its own sortingOrder
  // True when this canvas starts a layer of its own (enabled, and a root or overriding).
  bool startsLayer() const;
  // Screen pixels per canvas unit: from the CanvasScaler on the same object, else 1.
  float scaleFactor() const;
};

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;               // ConstantPixelSize
  Vec2 referenceResolution{800, 600};  // ScaleWithScreenSize
  float matchWidthOrHeight = 0;        // 0 width, 1 height, between: blend (0..1)

  // Scale for a screen of this size.
  float ComputeScale(Vec2 screen) const;
};
template <>
struct Codec<CanvasScaler::ScaleMode> {
  static void Read(CanvasScaler::ScaleMode& v, const json& j, RefResolver&);
  static json Write(const CanvasScaler::ScaleMode& v, RefResolver&);
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The product of the alphas of the enabled groups on the object and its ancestors.
  static float EffectiveAlpha(const GameObject* obj);
  static bool Interactable(const GameObject* obj);
  static bool BlocksRaycasts(const GameObject* obj);
};

}  // namespace wh
