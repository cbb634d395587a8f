#pragma once
// Storage for components: the standard library's pool resource, slots by size class in large
// blocks, so that the components of a level sit side by side in creation order and a frame's
// Update sweep walks memory in order instead of touching a fresh cache line far from the last for
// each one.
#include <cstddef>

namespace wh::component_pool {

// Whether slots are pooled in this build: under AddressSanitizer every component is its own heap
// block, so that a use after free is still caught.
bool Pooled();
void* Allocate(std::size_t size);
void Release(void* p, std::size_t size) noexcept;

}  // namespace wh::component_pool
