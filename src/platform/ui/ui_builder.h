#pragma once
// Building UI in code (ad cards, dialogs): rectangles and labels in one call each.
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

class Slider;

// Gives `o` a rectangle between the anchors, `size` beyond them, `pos` from them.
RectTransform* PlaceRect(GameObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 size = {0, 0},
                         Vec2 pos = {0, 0});
// A new child of `parent` filling the anchors.
GameObject* AddRectChild(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax);
// A label on `o` (its colour stays Text's default unless given).
Text* AddLabel(GameObject* o, std::string text, int size,
               TextAnchor align = TextAnchor::MiddleCenter);
// The standard parts of a slider under its object: a thin track with the fill in it, a round
// handle, and the value to the right of the slider's rectangle. The slider's own rectangle takes
// the pointer (an invisible image is added when it has none).
void AddSliderParts(Slider& slider);

}  // namespace wh
