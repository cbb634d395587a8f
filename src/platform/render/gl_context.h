#pragma once
// An OpenGL 3.3 core context without any window (EGL on Mesa's surfaceless platform), for tests,
// benchmarks and offscreen screenshots. Rendering goes into the renderer's framebuffer object.
#include <memory>
#include <string>

namespace wh {

class HeadlessGl {
 public:
  // Null with the reason in `error` when no context can be made.
  static std::unique_ptr<HeadlessGl> Create(std::string* error);
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;
  void MakeCurrent();
  // True when an EGL context is current on this thread already.
  static bool AnyCurrent();
  // Leaves no context current on this thread.
  void Release();

 private:
  HeadlessGl() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace wh
