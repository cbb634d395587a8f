#pragma once
// Sliders: a value between minValue and maxValue set by dragging along the slider's rectangle
// (left to right). onValueChanged is raised once per actual change with the new value. A slider
// given none of its parts builds the standard ones when it starts: a track, a fill, a handle and
// the value beside it.
#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

// An event with a float: scene calls without an argument of their own receive the value.
class FloatEvent {
 public:
  using Listener = std::function<void(float)>;
  EventList calls;
  void Invoke(float value) const;
  int AddListener(Listener l);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};
template <>
struct Codec<FloatEvent> {
  static void Read(FloatEvent& v, const json& j, RefResolver& r) {
    Codec<EventList>::Read(v.calls, j, r);
  }
  static json Write(const FloatEvent& v, RefResolver& r) {
    return Codec<EventList>::Write(v.calls, r);
  }
};

class Slider : public Component, public PointerDownHandler, public DragHandler {
 public:
  // Reads like a float; writing it clamps, rounds when wholeNumbers, and raises onValueChanged
  // when the value actually changed.
  class Value {
   public:
    explicit Value(Slider* s) : s_(s) {}
    Value& operator=(float v) {
      s_->Set(v, true);
      return *this;
    }
    Value& operator=(const Value& o) { return *this = static_cast<float>(o); }
    operator float() const { return v_; }

   private:
    friend class Slider;
    friend struct Codec<Value>;
    Slider* s_;
    float v_ = 0;
  };

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Value value{this};
  FloatEvent onValueChanged;
  bool interactable = true;
  Ref<RectTransform> fillRect;    // stretched from the left to the value
  Ref<RectTransform> handleRect;  // placed at the value
  Ref<Text> valueText;            // shows the value as valueFormat says
  enum class ValueFormat { Whole, Percent };
  ValueFormat valueFormat = ValueFormat::Whole;  // Percent: of the way from minValue to maxValue

  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  // The value as valueText shows it ("80 %", "50").
  std::string valueLabel() const;

  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  void Set(float v, bool notify);
  void FromPointer(const PointerEventData& e);
  void UpdateVisuals();
};

template <>
struct Codec<Slider::ValueFormat> {
  static void Read(Slider::ValueFormat& v, const json& j, RefResolver&);
  static json Write(const Slider::ValueFormat& v, RefResolver&);
};

// Scene data sets the value as stored; it is clamped when the slider starts, without an event.
template <>
struct Codec<Slider::Value> {
  static void Read(Slider::Value& v, const json& j, RefResolver& r) {
    Codec<float>::Read(v.v_, j, r);
  }
  static json Write(const Slider::Value& v, RefResolver&) { return static_cast<float>(v); }
};

}  // namespace wh
