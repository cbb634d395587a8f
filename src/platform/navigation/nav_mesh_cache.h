#pragma once
// The navigation mesh's cache file in the data folder: a header (magic "WHNM", version, hash of
// the geometry and settings, checksum and size of what follows), the number of tiles, and each
// tile's size and Detour data. Detour trusts every count, offset and index of a tile, so nothing
// read is handed to it unchecked.
#include <cstddef>
#include <string>
#include <vector>

namespace wh {

struct NavMeshCache {
  // Larger files are not read: a level's mesh is a few megabytes at most.
  static constexpr std::size_t kMaxBytes = 64u << 20;
  static constexpr unsigned kMaxTiles = 4096;
  using Tiles = std::vector<std::vector<unsigned char>>;

  // The whole file for `tiles`.
  static std::vector<unsigned char> Encode(unsigned long long hash, const Tiles& tiles);
  // The tiles stored in `file` for the geometry `hash`, each one checked. Empty when there are
  // none: `why` stays empty when the file does not exist, and says what is wrong otherwise.
  static Tiles Read(const std::string& file, unsigned long long hash, std::string& why);
  // Written beside and renamed, so a crash never leaves half a file under the real name.
  static bool Write(const std::string& file, unsigned long long hash, const Tiles& tiles,
                    std::string& why);
  // Whether `data` is one Detour tile as our builder lays it out, every index in range and
  // every number finite; `why` names the first fault. Where the tile sits in the grid is the
  // mesh's to check.
  static bool CheckTile(const unsigned char* data, std::size_t size, std::string& why);
};

}  // namespace wh
