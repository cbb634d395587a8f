#pragma once
// Where the game reads its assets and keeps its data.
#include <cstddef>
#include <optional>
#include <string>

namespace wh {

// --data-dir, else $WAKEHOUSE_DATA_DIR, else $XDG_DATA_HOME/wakehouse, else
// ~/.local/share/wakehouse. Created if missing; empty when it cannot be.
std::string ResolveDataDir(const std::string& flag);
// $WAKEHOUSE_ASSETS, else assets/ beside the executable's install, else the source tree's.
std::string DefaultAssetsDir();
bool EnsureDir(const std::string& dir);

// What ReadFile takes when the reader names no cap of its own.
constexpr size_t kMaxFileBytes = size_t{64} << 20;
// The whole of a regular file of at most `maxBytes`. A FIFO, a device, a directory or a larger
// file is refused before anything is read, so no special file can block or exhaust the game;
// `error` then says why.
std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes, std::string* error);
std::string ReadFile(const std::string& path, bool* ok = nullptr);
// Replaces `path` with `text` so that a crash leaves either the old file or the new one: writes a
// temporary file beside it, syncs it to disk, renames it over `path`. False with *error set when
// it fails; the old file is then untouched.
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error);

}  // namespace wh
