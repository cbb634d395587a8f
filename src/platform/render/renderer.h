#pragma once
// The renderer: draws the active scene from the main camera with per-pixel lights, fog and
// outlines, then the user interface's draw list, into a framebuffer object that the window
// shows and screenshots read. The 3D scene may be drawn at a lower resolution and stretched
// (see ResolutionScale); the user interface is always drawn at full size. Needs a current
// OpenGL 3.3 context from its first render on.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bitmap.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/resolution_scale.h"

namespace wh {

class Font;
class MeshRenderer;
struct UIDrawList;

// How much the renderer does per pixel. Low (the default, the cheapest: a software renderer on two
// cores comes nearest 60 fps at 1280x720 with it): no shadows, flat surfaces, textures filtered
// within one detail level. Medium: a soft shadow of the torch, relief, textures blended between
// levels. High: a finer shadow with more samples, anisotropic filtering, a moving film grain.
enum class Quality { Low, Medium, High };
std::optional<Quality> ParseQuality(std::string_view name);  // "Low", "low", "Medium", ...
const char* QualityName(Quality q);                          // "Low", "Medium", "High"

class Renderer : public EngineService {
 public:
  // The preference the chosen preset is kept under ("Low", "Medium" or "High").
  static constexpr const char* kQualityPref = "QualityPreset";
  // Switches the preset from the next frame; `remember` also stores it as the preference.
  // Until called, the preference (else Low) applies.
  void SetQuality(Quality q, bool remember = true);
  Quality quality() const { return quality_; }

  explicit Renderer(Engine& e);
  ~Renderer() override;
  int order() const override { return 1000; }  // after everything else has moved
  // Draws at the screen's size and, when presenting, copies the picture to the window.
  void OnRender() override;

  // Draws one frame of width x height into the renderer's framebuffer. False (with one error
  // line) when there is no usable GL context.
  bool Render(int width, int height);
  // Copies the last frame to the window's framebuffer. While `presentToWindow` is set, frames are
  // drawn straight into the window's back buffer and this does nothing.
  void Present();
  bool presentToWindow = false;

  // The last frame, rows from the top; empty before the first frame. (One drawn into the window
  // is drawn again offscreen: the window's buffer is not kept after the swap.)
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

  // The share of the window's size the 3D scene is drawn at. The windowed loop feeds it each
  // frame's work time; the next frame is drawn at its scale.
  ResolutionScale resolution;

  struct Stats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;   // outside the view, beyond the fog, or in a room not seen
    int roomsSeen = 0;      // rooms (RenderRoom) drawn; 0 when the camera is in none
    int lights = 0;         // lights of the scene this frame
    int shadowCasters = 0;  // draws into the torch's shadow map
    int objectLights = 0;   // lights summed over the objects drawn (each object gets its own)
    int uiQuads = 0;
    bool sceneCovered = false;  // an opaque panel covered the whole screen: no 3D was drawn
    int sceneWidth = 0, sceneHeight = 0;  // the size the 3D scene was drawn at
  };
  const Stats& stats() const { return stats_; }

  // A part of the screen, x and y from -1 to 1; empty while x0 > x1.
  struct ScreenRect {
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
  };

  // Mipmap levels the GL holds for a scene texture ("plaster", a file name); 0 when it was
  // never drawn.
  int TextureLevels(const std::string& name) const;

  // Frees every GL object; call while the context is still current, before it goes.
  void ReleaseGpu();

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0, skinVbo = 0;
    int count = 0;
    Vec3 center, boundsMin, boundsMax;
    float radius = 0;
    bool skinned = false;
  };
  // A mesh as drawn: one part per material slot (primitives and OBJ files have one, slot -1,
  // drawn with the component's own material), and the skin of a glTF model.
  struct GpuPart {
    GpuMesh mesh;
    int slot = -1;
    Material material;  // the model's own for this slot
  };
  struct GpuModel {
    std::vector<GpuPart> parts;
    bool placeholder = false;
    std::vector<std::string> jointNames;
    std::vector<Mat4> inverseBind;
  };
  struct GpuTexture {
    unsigned id = 0;
    unsigned relief = 0;  // its normal map, 0 when flat
    bool placeholder = false;
  };
  struct Target {
    unsigned fbo = 0, color = 0, depth = 0;
    bool texture = false;
    int w = 0, h = 0;
  };
  struct SceneLight {
    int type;  // 0 directional, 1 spot, 2 point
    Vec3 pos, dir, color;
    Quat rot;
    float spotAngle;
    bool shadows;
    float range, cosOuter, sinOuter, invSpan;
  };
  struct Draw {
    const Material* material;
    const GpuMesh* mesh;
    Mat4 model;
    float depth;
    const class OutlineHighlight* outline;
    bool placeholder = false;
    int joints = -1;  // first of the draw's bone matrices in jointData_, -1 when not skinned
    int jointCount = 0;
    float glow = 1;
    const GameObject* object = nullptr;
  };
  struct RoomView {
    Vec3 lo, hi;
    ScreenRect seen;  // where the room shows through the openings this frame
  };
  struct Opening {
    Vec3 lo, hi;
    std::vector<int> rooms;
    bool shut;
  };
  struct RoomStep {
    int room;
    ScreenRect rect;
  };

  // A shader program and where its uniforms are (-1 for those it does not have).
  struct Program {
    unsigned id = 0;
    struct {
      int model, viewProj, normalMat, tiling, outline, camPos, camFwd, tex, color, emission,
          ambient, dirCount, spotCount, pointCount, lightPos, lightDir, lightColor, fog, fogColor,
          joints, specular, shadowMap, shadowMat, shadowSlot, shadowTexel, post, frame, viewport,
          reliefTex;
    } u{};
    long frame = -1;  // the frame its frame-wide uniforms were last set for
  };
  // The lit (or, `shadow`, depth only) program with `features` (the kLit... bits in the source),
  // built on first use; the plainest one when a variant does not build (one error line).
  Program& ProgramFor(unsigned features, bool shadow = false);

  bool InitGpu();
  void ApplyTextureFilter(unsigned id) const;
  // Draws the depth of every caster seen by scene light `light` into the shadow map and sets
  // shadowMat_; false when there is nothing to do.
  bool DrawShadowMap(int light);
  // `texture`: the colour is a texture (to be drawn from), else a render buffer.
  void EnsureTarget(Target& t, int w, int h, bool texture = false);
  void FreeTarget(Target& t);
  int SelectLights(const Draw& d, int* picked) const;
  const GpuModel& ModelFor(const std::string& name);
  bool BuildModel(const std::string& name, const std::string& path, GpuModel& out,
                  std::string* error);
  int PoseJoints(const GameObject& root, const GpuModel& m);
  const GpuTexture& TextureFor(const std::string& name);
  GpuMesh Upload(const MeshData& m);
  unsigned UploadTexture(const Bitmap& b, bool mipmaps);
  // `glow` scales the emission of what hangs under a flickering lamp (its bulb).
  void Collect(GameObject& o, const Mat4& parent, const class OutlineHighlight* outline, float glow,
               std::vector<Draw>& draws);
  void DrawScene(int w, int h);
  // Which rooms the camera at `eye` sees, and where on the screen, into rooms_; false (draw
  // everything) when the scene has no rooms or the camera is in none.
  bool SeeRooms(const Mat4& viewProj, Vec3 eye);
  // Whether the sphere lies in a room seen (or in no room at all) and shows where it is seen.
  bool InRoomSeen(Vec3 c, float r, const Mat4& viewProj) const;
  // Whether the door leaf drawn for `leaf` lies shut across the opening lo..hi.
  bool LeafShuts(const GameObject* leaf, Vec3 lo, Vec3 hi) const;
  // The interface `list` over the 3D scene's picture `scene` (a texture, stretched to the
  // screen; 0 for none).
  void DrawUi(int w, int h, unsigned scene, UIDrawList& list);
  void FlushUi(unsigned texture, int mode);
  void PurgeUiTextures();
  long frames_ = 0;

  Engine& engine_;
  bool gpuReady_ = false, gpuFailed_ = false;
  unsigned uiProgram_ = 0;
  std::map<unsigned, Program> litPrograms_, shadowPrograms_;
  Quality quality_ = Quality::Low;
  bool qualityChosen_ = false;
  bool anisotropy_ = false;  // the GL can filter slanted surfaces anisotropically
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  Mat4 shadowMat_;
  int shadowLight_ = -1;  // index into lights_ of the light with a shadow this frame
  long frameCount_ = 0;
  Target frame_;           // the finished picture at full size, when not drawn into the window
  Target scene_;           // the 3D scene, at the resolution scale
  bool toWindow_ = false;  // the last frame went to the window's back buffer
  int frameW_ = 0, frameH_ = 0;
  bool haveFrame_ = false;
  unsigned uiVao_ = 0, uiVbo_ = 0, whiteTex_ = 0, placeholderTex_ = 0;
  int uiMode_ = -1, uiScreen_ = -1;
  std::map<std::string, GpuModel> meshes_;
  std::vector<Mat4> jointData_;  // this frame's bone matrices of every skinned draw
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
  std::vector<SceneLight> lights_;
  std::vector<RoomView> rooms_;
  // Kept from frame to frame so that a frame allocates nothing once the house has been seen.
  std::vector<Opening> openings_;
  size_t openingCount_ = 0;  // openings_ in use this frame (the rest keep their room lists)
  std::vector<RoomStep> roomSteps_;
  std::vector<std::pair<float, SceneLight>> foundLights_;
  std::vector<class Light*> lightList_;
  std::vector<class RenderRoom*> roomList_;
  std::vector<class RenderPortal*> portalList_;
  std::shared_ptr<Font> overlayFont_;
  Stats stats_;
};

}  // namespace wh
