/*
 * Makes an off-screen OpenGL context through EGL and ties its lifetime to one object. Create looks
 * for EGL and its surfaceless platform, then takes the display, the API binding and the context in
 * that order, and hands back an object after asking for its context to be made current. EGL keeps
 * the current context per thread, so the other methods act on the calling thread alone.
 */
#include "platform/render/gl_context.h"

#include <epoxy/egl.h>

#include <fmt/format.h>

namespace wh {

std::unique_ptr<HeadlessGl> HeadlessGl::Create(std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<HeadlessGl> {
    if (error) *error = why;
    return nullptr;
  };
  if (!epoxy_has_egl()) return fail("EGL is not available");
  const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!exts || !epoxy_extension_in_string(exts, "EGL_MESA_platform_surfaceless"))
    return fail("EGL has no surfaceless platform");
  EGLDisplay d =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
    return fail(fmt::format("eglInitialize failed (0x{:x})", eglGetError()));
  // EGL starts a thread with OpenGL ES bound, and eglCreateContext makes a context for whichever
  // API is bound at that moment, so this has to come first.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    return fail("EGL cannot bind OpenGL");
  }
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                          3,
                          EGL_CONTEXT_MINOR_VERSION,
                          3,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK,
                          EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                          EGL_NONE};
  EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (c == EGL_NO_CONTEXT) {
    return fail(fmt::format("eglCreateContext failed (0x{:x})", eglGetError()));
  }
  std::unique_ptr<HeadlessGl> gl(new HeadlessGl());
  gl->display_ = d;
  gl->context_ = c;
  gl->MakeCurrent();
  return gl;
}

void HeadlessGl::MakeCurrent() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

bool HeadlessGl::AnyCurrent() {
  return epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

void HeadlessGl::Release() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

HeadlessGl::~HeadlessGl() {
  // EGL puts off destroying a context while it is current, so this thread lets go of it first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  // The display stays initialised: it is shared by every context of the process.
}

}  // namespace wh
