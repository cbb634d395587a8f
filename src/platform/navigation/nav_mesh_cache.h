#pragma once
// The navigation mesh's cache file in the data folder: a header (magic "WHNM", version, hash of
// the geometry and settings, checksum and size of the tile) and Detour's tile data. Detour trusts
// every count, offset and index of a tile, so nothing read is handed to it unchecked.
#include <cstddef>
#include <string>
#include <vector>

namespace wh {

struct NavMeshCache {
  // Larger files are not read: a level's tile is a few hundred kilobytes.
  static constexpr std::size_t kMaxBytes = 64u << 20;

  // The whole file for `tile`.
  static std::vector<unsigned char> Encode(unsigned long long hash,
                                           const std::vector<unsigned char>& tile);
  // The tile stored in `file` for the geometry `hash`. Empty when there is none: `why` stays
  // empty when the file does not exist, and says what is wrong with it otherwise.
  static std::vector<unsigned char> Read(const std::string& file, unsigned long long hash,
                                         std::string& why);
  // Written beside and renamed, so a crash never leaves half a file under the real name.
  static bool Write(const std::string& file, unsigned long long hash,
                    const std::vector<unsigned char>& tile, std::string& why);
  // Whether `data` is one Detour tile as our builder lays it out, every index in range and
  // every number finite; `why` names the first fault.
  static bool CheckTile(const unsigned char* data, std::size_t size, std::string& why);
};

}  // namespace wh
