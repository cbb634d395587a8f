#pragma once
// wakehouse-cli save: look into a save file the way the game reads it.
#include <ostream>
#include <string>

namespace wh {

// Prints the days and one line per instance (id, kind and values), then every problem with its
// line. 0 when the game restores all of it, 1 otherwise.
int SaveCheck(const std::string& path, std::ostream& out, std::ostream& err);
// Writes to `out` the document the game would write for the values it reads from `path`: each
// instance's kind is that of the scene's object with its id when `scene` is named (ids the scene
// lacks are dropped, as the game ignores them), else the one its attributes point to. A file the
// game wrote comes back byte for byte. 0 without problems, 1 otherwise (problems go to `err`).
int SavePrint(const std::string& path, const std::string& scene, std::ostream& out,
              std::ostream& err);

}  // namespace wh
