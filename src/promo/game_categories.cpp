/*
 * Turns a category into the text that catalogue entries are compared with.
 */
#include "promo/game_categories.h"

namespace wh {

std::string_view NameOf(gameCategories c) {
  // The order must follow the enumeration: puzzle is 2 and finds kNames[2].
  static constexpr std::string_view kNames[] = {"kids",     "board",     "puzzle",   "hypercasual",
                                                "racing",   "simulator", "doctor",   "dressUp",
                                                "coloring", "maker",     "shooting", "card"};
  // A negative value turns into a huge one, so one comparison covers both ends.
  auto i = static_cast<unsigned>(c);
  return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

}  // namespace wh
