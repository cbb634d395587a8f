#pragma once
// A fixture for tests that draw offscreen: one GL context for the whole suite, skipped only where
// no context can be made at all. Include from tests that link the render module.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "support/engine_fixture.h"

namespace wh::test {

class GlTest : public EngineTest {
 public:
  static void SetUpTestSuite() {
    std::string err;
    gl_ = HeadlessGl::Create(&err).release();
    if (!gl_) skipReason_ = err;
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no OpenGL context can be made here: " << skipReason_;
    gl_->MakeCurrent();
  }
  ~GlTest() override {
    if (gl_ && engine) engine->service<Renderer>().ReleaseGpu();
  }

 protected:
  static inline HeadlessGl* gl_ = nullptr;
  static inline std::string skipReason_;
};

}  // namespace wh::test
