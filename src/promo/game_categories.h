#pragma once
// The category of a game; its member name is the category text of the catalogue.
#include <string_view>

namespace wh {

enum class gameCategories {
  kids,
  board,
  puzzle,
  hypercasual,
  racing,
  simulator,
  doctor,
  dressUp,
  coloring,
  maker,
  shooting,
  card
};

// The member's name ("puzzle"), or "" for a value outside the enumeration.
std::string_view NameOf(gameCategories c);

}  // namespace wh
