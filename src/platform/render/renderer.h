#pragma once
// The renderer: draws the active scene from the main camera with per-pixel lights, fog and
// outlines, then the user interface's draw list, into a framebuffer object that the window
// shows and screenshots read. Needs a current OpenGL 3.3 context from its first render on.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bitmap.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh.h"

namespace wh {

class Font;
class MeshRenderer;
struct UIDrawList;

class Renderer : public EngineService {
 public:
  explicit Renderer(Engine& e);
  ~Renderer() override;
  int order() const override { return 1000; }  // after everything else has moved
  // Draws at the screen's size and, when presenting, copies the picture to the window.
  void OnRender() override;

  // Draws one frame of width x height into the renderer's framebuffer. False (with one error
  // line) when there is no usable GL context.
  bool Render(int width, int height);
  // Copies the last frame to the window's framebuffer.
  void Present();
  bool presentToWindow = false;

  // The last frame, rows from the top; empty before the first frame.
  Bitmap ReadPixels();
  // Writes the last frame as a PNG; false with one error line when it cannot.
  bool SaveScreenshot(const std::string& path);

  // Developer aids: a free camera that replaces the main camera's pose, and a line of text at
  // the top left (the frames-per-second display).
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  std::optional<Pose> viewOverride;
  std::string overlayText;

  struct Stats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int lights = 0;
    int uiQuads = 0;
  };
  const Stats& stats() const { return stats_; }

  // Frees every GL object; call while the context is still current, before it goes.
  void ReleaseGpu();

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    Vec3 center;
    float radius = 0;
    bool placeholder = false;
  };
  struct GpuTexture {
    unsigned id = 0;
    bool placeholder = false;
  };
  struct Draw {
    const MeshRenderer* mr;
    const GpuMesh* mesh;
    Mat4 model;
    float depth;
    const class OutlineHighlight* outline;
  };

  bool InitGpu();
  void EnsureTarget(int w, int h);
  const GpuMesh& MeshFor(const std::string& name);
  const GpuTexture& TextureFor(const std::string& name);
  GpuMesh Upload(const MeshData& m);
  unsigned UploadTexture(const Bitmap& b, bool mipmaps);
  void Collect(GameObject& o, const Mat4& parent, const class OutlineHighlight* outline,
               std::vector<Draw>& draws);
  void DrawScene(int w, int h);
  void DrawUi(int w, int h);
  void FlushUi(unsigned texture, int mode);
  void PurgeUiTextures();
  long frames_ = 0;

  Engine& engine_;
  bool gpuReady_ = false, gpuFailed_ = false;
  unsigned litProgram_ = 0, uiProgram_ = 0;
  unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  int fbW_ = 0, fbH_ = 0;
  bool haveFrame_ = false;
  unsigned uiVao_ = 0, uiVbo_ = 0, whiteTex_ = 0, placeholderTex_ = 0;
  std::map<std::string, int> litUniforms_;
  int U(const char* name);
  std::map<std::string, GpuMesh> meshes_;
  std::map<std::string, GpuTexture> textures_;
  struct UiTexture {
    unsigned id = 0;
    uint64_t version = 0;
    std::weak_ptr<const void> owner;
  };
  std::map<uint64_t, UiTexture> spriteTextures_;
  std::map<const void*, UiTexture> atlasTextures_;
  std::vector<float> uiVerts_;
  std::vector<Draw> draws_;
  std::shared_ptr<Font> overlayFont_;
  Stats stats_;
};

}  // namespace wh
