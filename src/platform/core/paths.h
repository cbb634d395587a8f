#pragma once
// Where the game reads its assets and keeps its data.
#include <string>

namespace wh {

// --data-dir, else $WAKEHOUSE_DATA_DIR, else $XDG_DATA_HOME/wakehouse, else
// ~/.local/share/wakehouse. Created if missing; empty when it cannot be.
std::string ResolveDataDir(const std::string& flag);
// $WAKEHOUSE_ASSETS, else assets/ beside the executable's install, else the source tree's.
std::string DefaultAssetsDir();
bool EnsureDir(const std::string& dir);
std::string ReadFile(const std::string& path, bool* ok = nullptr);
// Replaces `path` with `text` so that a crash leaves either the old file or the new one: writes a
// temporary file beside it, syncs it to disk, renames it over `path`. False with *error set when
// it fails; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error);

}  // namespace wh
