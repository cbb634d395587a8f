#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>

#include "platform/bridge/screen.h"
#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/outline_highlight.h"
#include "platform/render/render_portal.h"
#include "platform/render/render_room.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

namespace wh {

namespace {

// Lights the scene gathers per frame, and lights one object is shaded by: the ones whose reach
// touches its bounds. Software rendering runs the light loop for every pixel, so each light an
// object does not need is pure cost.
constexpr int kMaxLights = 8;
constexpr int kMaxObjectLights = 4;

// A lit program is built for the features a draw needs and no more: the software renderer runs
// every instruction of a shader on every pixel, a branch on a uniform that is never taken
// included. (One program with everything made even Low, which has no shadows, pay for the
// shadow taps, the specular and the grain.)
constexpr unsigned kLitSkinned = 1;     // bones bend the vertices
constexpr unsigned kLitShadow = 2;      // one of its lights is darkened by the shadow map
constexpr unsigned kLitSpecular = 4;    // the material has a glint
constexpr unsigned kLitHigh = 8;        // the High preset: more shadow taps, film grain
constexpr unsigned kLitNormalMap = 16;  // the texture has a relief
constexpr unsigned kLitUnlit = 32;      // outlines and placeholders: the colour alone

// The pose of a skinned vertex, one source for the lit and the shadow programs.
const char* kSkinGlsl = R"(
#if SKINNED
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uJoints[32];
mat4 SkinMatrix() {
  return uJoints[aJoints.x] * aWeights.x + uJoints[aJoints.y] * aWeights.y +
         uJoints[aJoints.z] * aWeights.z + uJoints[aJoints.w] * aWeights.w;
}
#endif
)";

// Fog goes by the distance along the view direction: unlike the distance to the eye it is exact
// when interpolated across a large wall, so it is worked out per vertex.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec2 uTiling;
uniform float uOutline;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out float vDepth;
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 n0 = aNormal;
#if SKINNED
  mat4 s = SkinMatrix();
  p = s * p;
  n0 = mat3(s) * n0;
#endif
  vec3 n = normalize(uNormalMat * n0);
  vec4 w = uModel * p;
  w.xyz += n * uOutline;
  vWorld = w.xyz;
  vNormal = n;
  vUv = aUv * uTiling;
  vDepth = dot(w.xyz - uCamPos, uCamFwd);
  gl_Position = uViewProj * w;
}
)";

// The object's lights come grouped: directional, then spot, then point lights, so that each loop
// runs without a branch on the light's type. pos.w is 1 / range^2, dir.w the cosine of the spot's
// outer half angle, color.w 1 / (inner cosine - outer cosine).
//
// With SHADOW, the light of slot uShadowSlot is darkened by the shadow map: SHADOW_TAPS samples
// on a disc, each a hardware 2x2 comparison, so the edge is soft. The finish rolls off the
// highlights, darkens the corners (uPost.y), dithers away the banding of dark gradients and, on
// High, adds a moving film grain (uPost.z).
const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in float vDepth;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 frag;
#if UNLIT
void main() { frag = vec4((texture(uTex, vUv) * uColor).rgb, 1.0); }
#else
uniform sampler2DShadow uShadowMap;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform int uDirCount;
uniform int uSpotCount;
uniform int uPointCount;
uniform vec4 uLightPos[4];
uniform vec4 uLightDir[4];
uniform vec4 uLightColor[4];
uniform vec3 uFog;
uniform vec3 uFogColor;
uniform float uSpecular;
uniform vec3 uCamPos;
uniform mat4 uShadowMat;
uniform int uShadowSlot;
uniform float uShadowTexel;
uniform vec3 uPost;  // unused, vignette strength, grain strength
uniform float uFrame;
uniform vec2 uViewport;

// A dither without a sine: cheap, and even enough not to show a pattern.
float Noise(vec2 p) {
  return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

#if SHADOW
const vec2 kDisc[8] = vec2[](vec2(-0.613, 0.617), vec2(0.170, -0.040), vec2(-0.299, -0.792),
                             vec2(0.645, 0.493), vec2(-0.651, -0.100), vec2(0.421, -0.632),
                             vec2(-0.094, 0.930), vec2(0.963, 0.052));

float Shadow(vec3 world, vec3 n, vec3 L) {
  // Pushed off the surface, more so where the light grazes it: no acne, no gaps at contacts.
  float slope = 1.0 - max(dot(n, L), 0.0);
  vec4 s = uShadowMat * vec4(world + n * (0.01 + 0.03 * slope), 1.0);
  if (s.w <= 0.0) return 1.0;
  vec3 c = s.xyz / s.w * 0.5 + 0.5;
  if (c.z >= 1.0) return 1.0;
  float r = uShadowTexel * 2.5;
  float sum = 0.0;
  for (int k = 0; k < SHADOW_TAPS; ++k)
    sum += texture(uShadowMap, vec3(c.xy + kDisc[k] * r, c.z));
  return sum * (1.0 / float(SHADOW_TAPS));
}
#endif

#if NORMAL_MAP
uniform sampler2D uReliefTex;

// The surface's normal bent by the relief. The directions of the texture's u and v on the surface
// come from how the position and the texture coordinates change across the pixel: no tangents
// in the meshes.
vec3 Relief(vec3 n) {
  vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
  vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
  vec3 p2 = cross(dp2, n), p1 = cross(n, dp1);
  vec3 T = p2 * duv1.x + p1 * duv2.x;
  vec3 B = p2 * duv1.y + p1 * duv2.y;
  // The sign keeps the relief standing out whichever way the triangle winds on screen.
  float k = sign(dot(cross(dp1, dp2), n)) * inversesqrt(max(max(dot(T, T), dot(B, B)), 1e-30));
  vec3 t = texture(uReliefTex, vUv).xyz * 2.0 - 1.0;
  return normalize((T * t.x + B * t.y) * k + n * t.z);
}
#endif

void main() {
  vec4 base = texture(uTex, vUv) * uColor;
  vec3 n = normalize(vNormal);
#if NORMAL_MAP
  n = Relief(n);
#endif
  vec3 light = uAmbient;
#if SPECULAR
  vec3 spec = vec3(0.0);
  vec3 V = normalize(uCamPos - vWorld);
#endif
  int i = 0;
  for (int k = 0; k < uDirCount; ++k, ++i)
    light += uLightColor[i].rgb * max(dot(n, -uLightDir[i].xyz), 0.0);
  for (int k = 0; k < uSpotCount; ++k, ++i) {
    vec3 d = uLightPos[i].xyz - vWorld;
    float d2 = dot(d, d);
    vec3 L = d * inversesqrt(max(d2, 1e-8));
    float att = max(1.0 - d2 * uLightPos[i].w, 0.0);
    float cone = clamp((dot(-L, uLightDir[i].xyz) - uLightDir[i].w) * uLightColor[i].w, 0.0, 1.0);
    float shape = att * att * cone * cone * (3.0 - 2.0 * cone);
#if SHADOW
    if (i == uShadowSlot && shape > 0.0) shape *= Shadow(vWorld, n, L);
#endif
    light += uLightColor[i].rgb * (max(dot(n, L), 0.0) * shape);
#if SPECULAR
    spec += uLightColor[i].rgb * (shape * pow(max(dot(n, normalize(L + V)), 0.0), 48.0));
#endif
  }
  for (int k = 0; k < uPointCount; ++k, ++i) {
    vec3 d = uLightPos[i].xyz - vWorld;
    float d2 = dot(d, d);
    float att = max(1.0 - d2 * uLightPos[i].w, 0.0);
    light += uLightColor[i].rgb * (max(dot(n, d), 0.0) * inversesqrt(max(d2, 1e-8)) * att * att);
  }
  vec3 col = base.rgb * light + uEmission;
#if SPECULAR
  col += spec * uSpecular;
#endif
  if (uFog.z > 0.0) col = mix(uFogColor, col, clamp((uFog.x - vDepth) * uFog.y, 0.0, 1.0));
  // Linear up to 0.8, then a shoulder that rolls highlights off towards white.
  vec3 over = max(col - 0.8, 0.0);
  col = min(col, 0.8) + 0.2 * (1.0 - exp(-over * 5.0));
  vec2 q = gl_FragCoord.xy / uViewport - 0.5;
  col *= 1.0 - uPost.y * max(dot(q, q) - 0.1, 0.0);
  // A fixed dither of a step of 8 bits, and on High a grain that moves from frame to frame.
  col += (Noise(gl_FragCoord.xy) - 0.5) * (1.0 / 255.0);
#if HIGH
  col += (Noise(gl_FragCoord.xy + vec2(uFrame * 17.0, uFrame * 29.0)) - 0.5) * uPost.z;
#endif
  frag = vec4(col, 1.0);
}
#endif
)";

// Depth seen from a shadowed light; skinned meshes bend as in the lit program.
const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
  vec4 p = vec4(aPos, 1.0);
#if SKINNED
  p = SkinMatrix() * p;
#endif
  gl_Position = uViewProj * (uModel * p);
}
)";
const char* kShadowFs = R"(
void main() {}
)";

const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 0 samples a picture, mode 1 a glyph atlas's coverage.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;
out vec4 frag;
void main() {
  vec4 t = texture(uTex, vUv);
  if (uMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  frag = t * vColor;
}
)";

// A shader from pieces: the version line and defines, then the sources in order.
unsigned Compile(GLenum kind, std::initializer_list<const char*> parts, std::string* log) {
  GLuint s = glCreateShader(kind);
  std::vector<const char*> src(parts);
  glShaderSource(s, static_cast<GLsizei>(src.size()), src.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    *log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned Link(std::initializer_list<const char*> vs, std::initializer_list<const char*> fs,
              std::string* log) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    *log = buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The version line and the switches of a program with `features`.
std::string Defines(unsigned features) {
  std::string d = "#version 330 core\n";
  auto def = [&](const char* name, bool on) {
    d += std::string("#define ") + name + (on ? " 1\n" : " 0\n");
  };
  def("SKINNED", features & kLitSkinned);
  def("SHADOW", features & kLitShadow);
  def("SPECULAR", features & kLitSpecular);
  def("HIGH", features & kLitHigh);
  def("NORMAL_MAP", features & kLitNormalMap);
  def("UNLIT", features & kLitUnlit);
  d += (features & kLitHigh) ? "#define SHADOW_TAPS 8\n" : "#define SHADOW_TAPS 4\n";
  return d;
}

bool HasCurrentContext() {
  return glGetString(GL_VERSION) != nullptr;
}

std::string AssetsDir(const Engine& e) {
  return e.options().assetsDir.empty() ? DefaultAssetsDir() : e.options().assetsDir;
}

bool SafeAssetName(const std::string& n) {
  return !n.empty() && n.front() != '/' && n.find("..") == std::string::npos;
}

float MaxScale(const Mat4& m) {
  float s = 0;
  for (int c = 0; c < 3; ++c) s = std::max(s, Vec3{m.at(0, c), m.at(1, c), m.at(2, c)}.magnitude());
  return s;
}

}  // namespace

Renderer::Renderer(Engine& e) : engine_(e) {}

Renderer::~Renderer() {
  // Only with a context still current; otherwise the context took the objects with it.
  if (gpuReady_ && HasCurrentContext()) ReleaseGpu();
}

bool Renderer::InitGpu() {
  if (gpuReady_) return true;
  if (gpuFailed_) return false;
  if (!HasCurrentContext()) {
    gpuFailed_ = true;
    Log::Error("render: no OpenGL context; nothing will be drawn");
    return false;
  }
  std::string log;
  const std::string plain = Defines(0);
  uiProgram_ = Link({plain.c_str(), kUiVs}, {plain.c_str(), kUiFs}, &log);
  if (!uiProgram_) {
    gpuFailed_ = true;
    Log::Errorf("render: shaders failed to build: {}", log);
    return false;
  }
  // The plainest lit and depth programs must build; the other variants fall back to them.
  if (!ProgramFor(0).id || !ProgramFor(0, true).id) {
    gpuFailed_ = true;
    return false;
  }
  anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (!qualityChosen_) {
    std::string pref = engine_.prefs().GetString(kQualityPref, "Low");
    std::optional<Quality> q = ParseQuality(pref);
    if (!q)
      Log::Warningf("render: {} '{}' is not Low, Medium or High; using Low", kQualityPref, pref);
    quality_ = q.value_or(Quality::Low);
  }
  uiMode_ = glGetUniformLocation(uiProgram_, "uMode");
  uiScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  whiteTex_ = UploadTexture(MakeSolid({1, 1, 1, 1}), false);
  placeholderTex_ = UploadTexture(MakePlaceholder(), false);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gpuReady_ = true;
  Log::Infof("render: {} ({})", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return true;
}

Renderer::Program& Renderer::ProgramFor(unsigned features, bool shadow) {
  // The depth pass only cares about the pose.
  if (shadow) features &= kLitSkinned;
  auto& programs = shadow ? shadowPrograms_ : litPrograms_;
  auto it = programs.find(features);
  if (it != programs.end()) return it->second;
  Program p;
  std::string log;
  const std::string defines = Defines(features);
  const char* d = defines.c_str();
  p.id = shadow ? Link({d, kSkinGlsl, kShadowVs}, {d, kShadowFs}, &log)
                : Link({d, kSkinGlsl, kLitVs}, {d, kLitFs}, &log);
  if (!p.id) {
    Log::Errorf("render: the {} program with features {} failed to build: {}",
                shadow ? "shadow" : "lit", features, log);
    if (features != 0) return programs[features] = ProgramFor(0, shadow);
    return programs[0] = p;
  }
  auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.u = {
      at("uModel"),    at("uViewProj"),   at("uNormalMat"), at("uTiling"),     at("uOutline"),
      at("uCamPos"),   at("uCamFwd"),     at("uTex"),       at("uColor"),      at("uEmission"),
      at("uAmbient"),  at("uDirCount"),   at("uSpotCount"), at("uPointCount"), at("uLightPos"),
      at("uLightDir"), at("uLightColor"), at("uFog"),       at("uFogColor"),   at("uJoints"),
      at("uSpecular"), at("uShadowMap"),  at("uShadowMat"), at("uShadowSlot"), at("uShadowTexel"),
      at("uPost"),     at("uFrame"),      at("uViewport"),  at("uReliefTex")};
  return programs[features] = p;
}

void Renderer::ReleaseGpu() {
  if (!gpuReady_) return;
  for (auto& [n, m] : meshes_)
    for (auto& p : m.parts) {
      glDeleteVertexArrays(1, &p.mesh.vao);
      glDeleteBuffers(1, &p.mesh.vbo);
      glDeleteBuffers(1, &p.mesh.ebo);
      if (p.mesh.skinVbo) glDeleteBuffers(1, &p.mesh.skinVbo);
    }
  meshes_.clear();
  for (auto& [n, t] : textures_) {
    if (!t.placeholder) glDeleteTextures(1, &t.id);
    if (t.relief) glDeleteTextures(1, &t.relief);
  }
  textures_.clear();
  for (auto& [n, t] : spriteTextures_) glDeleteTextures(1, &t.id);
  spriteTextures_.clear();
  for (auto& [n, t] : atlasTextures_) glDeleteTextures(1, &t.id);
  atlasTextures_.clear();
  glDeleteTextures(1, &whiteTex_);
  glDeleteTextures(1, &placeholderTex_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteVertexArrays(1, &uiVao_);
  for (auto* programs : {&litPrograms_, &shadowPrograms_}) {
    for (auto& [k, p] : *programs) glDeleteProgram(p.id);
    programs->clear();
  }
  glDeleteProgram(uiProgram_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  shadowFbo_ = shadowTex_ = 0;
  shadowSize_ = 0;
  FreeTarget(frame_);
  FreeTarget(scene_);
  gpuReady_ = false;
  haveFrame_ = false;
}

void Renderer::EnsureTarget(Target& t, int w, int h, bool texture) {
  if (t.fbo && w == t.w && h == t.h) return;
  if (!t.fbo) {
    glGenFramebuffers(1, &t.fbo);
    if (texture)
      glGenTextures(1, &t.color);
    else
      glGenRenderbuffers(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
    t.texture = texture;
  }
  if (t.texture) {
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  } else {
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (t.texture)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("render: the frame buffer is incomplete");
  t.w = w;
  t.h = h;
}

void Renderer::FreeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color && t.texture) glDeleteTextures(1, &t.color);
  if (t.color && !t.texture) glDeleteRenderbuffers(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

Renderer::GpuMesh Renderer::Upload(const MeshData& m) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)),
               m.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  if (m.skin.size() == m.vertices.size() && !m.skin.empty()) {
    glGenBuffers(1, &g.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.skin.size() * sizeof(SkinWeights)),
                 m.skin.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, sizeof(SkinWeights),
                           reinterpret_cast<void*>(offsetof(SkinWeights, joints)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(SkinWeights),
                          reinterpret_cast<void*>(offsetof(SkinWeights, weights)));
    g.skinned = true;
  }
  glBindVertexArray(0);
  g.count = static_cast<int>(m.indices.size());
  g.center = (m.boundsMin + m.boundsMax) * 0.5f;
  g.boundsMin = m.boundsMin;
  g.boundsMax = m.boundsMax;
  g.radius = (m.boundsMax - m.boundsMin).magnitude() * 0.5f;
  return g;
}

unsigned Renderer::UploadTexture(const Bitmap& b, bool mipmaps) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               b.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    // Without mipmaps a distant or slanted wall samples scattered texels: shimmer, and slow
    // on a software renderer, which then reads all over the picture.
    glGenerateMipmap(GL_TEXTURE_2D);
    ApplyTextureFilter(id);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return id;
}

// Low stays within one mipmap level: cheapest, but a slanted wall shows a band where the level
// changes. Medium blends between levels (no bands); High also samples along the slant.
void Renderer::ApplyTextureFilter(unsigned id) const {
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  quality_ == Quality::Low ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  if (anisotropy_)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    quality_ == Quality::High ? 4.f : 1.f);
}

std::optional<Quality> ParseQuality(std::string_view name) {
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
    std::string_view n = QualityName(q);
    if (name.size() == n.size() &&
        std::equal(name.begin(), name.end(), n.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return q;
  }
  return std::nullopt;
}

const char* QualityName(Quality q) {
  return q == Quality::Low ? "Low" : q == Quality::High ? "High" : "Medium";
}

void Renderer::SetQuality(Quality q, bool remember) {
  qualityChosen_ = true;
  if (remember) engine_.prefs().SetString(kQualityPref, QualityName(q));
  if (q == quality_) return;
  quality_ = q;
  if (!gpuReady_) return;
  for (auto& [n, t] : textures_) {
    if (!t.placeholder && t.id != whiteTex_) ApplyTextureFilter(t.id);
    if (t.relief) ApplyTextureFilter(t.relief);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  Log::Infof("render: quality {}", QualityName(q));
}

const Renderer::GpuModel& Renderer::ModelFor(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  GpuModel gm;
  if (std::optional<MeshData> prim = MakePrimitive(name)) {
    gm.parts.push_back({Upload(*prim), -1, {}});
    return meshes_[name] = std::move(gm);
  }
  bool gltf = name.ends_with(".glb") || name.ends_with(".gltf");
  std::string file = gltf || name.ends_with(".obj") ? name : name + ".obj";
  std::string path = AssetsDir(engine_) + "/models/" + file;
  std::string error;
  if (!SafeAssetName(name)) {
    error = "not a name inside assets/models";
  } else if (gltf) {
    if (BuildModel(name, path, gm, &error)) return meshes_[name] = std::move(gm);
  } else {
    bool ok = false;
    std::string text = ReadFile(path, &ok);
    std::optional<MeshData> data;
    if (ok)
      data = ParseObj(text, path, &error);
    else
      error = "file not found: " + path;
    if (data) {
      gm.parts.push_back({Upload(*data), -1, {}});
      return meshes_[name] = std::move(gm);
    }
  }
  Log::Errorf("render: mesh '{}': {}; drawing a magenta box instead", name, error);
  gm = {};
  gm.parts.push_back({Upload(MakeBox()), -1, {}});
  gm.placeholder = true;
  return meshes_[name] = std::move(gm);
}

bool Renderer::BuildModel(const std::string& name, const std::string& path, GpuModel& gm,
                          std::string* error) {
  std::optional<Model> model = LoadModel(path, error);
  if (!model) return false;
  std::vector<Material> mats;
  for (const ModelMaterial& mm : model->materials) {
    Material m;
    m.color = mm.color;
    m.emission = mm.emission;
    m.tiling = mm.tiling;
    m.specular = mm.specular;
    m.texture = mm.texture;
    if (mm.image >= 0) {
      // The model's own pictures are textures named after the model; one that could not be
      // read is the magenta placeholder, said once.
      const ModelImage& img = model->images[static_cast<size_t>(mm.image)];
      m.texture = name + "#" + std::to_string(mm.image);
      if (!textures_.count(m.texture)) {
        GpuTexture t;
        if (img.bitmap.width > 0) {
          t.id = UploadTexture(img.bitmap, true);
        } else {
          Log::Errorf("render: texture '{}' of {}: {}; drawing magenta instead", img.name, path,
                      img.error);
          t.id = placeholderTex_;
          t.placeholder = true;
        }
        textures_[m.texture] = t;
      }
    }
    mats.push_back(m);
  }
  for (const ModelPart& p : model->parts) {
    if (p.mesh.indices.empty()) continue;
    GpuPart part{Upload(p.mesh), p.material, {}};
    if (p.material >= 0) part.material = mats[static_cast<size_t>(p.material)];
    gm.parts.push_back(std::move(part));
  }
  for (size_t j = 0; j < model->joints.size(); ++j) {
    gm.jointNames.push_back(model->nodes[static_cast<size_t>(model->joints[j])].name);
    Mat4 ib;
    std::copy(model->inverseBind[j].begin(), model->inverseBind[j].end(), ib.m);
    gm.inverseBind.push_back(ib);
  }
  return true;
}

int Renderer::PoseJoints(const GameObject& root, const GpuModel& m) {
  int first = static_cast<int>(jointData_.size());
  for (const Mat4& j : PoseSkin(root, m.jointNames, m.inverseBind)) jointData_.push_back(j);
  return first;
}

const Renderer::GpuTexture& Renderer::TextureFor(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  GpuTexture t;
  std::optional<Bitmap> bmp = name.empty() ? MakeSolid({1, 1, 1, 1}) : MakeProceduralTexture(name);
  if (!bmp) {
    std::string file = name.find('.') == std::string::npos ? name + ".png" : name;
    std::string path = AssetsDir(engine_) + "/textures/" + file;
    std::string error;
    bool ok = false;
    std::string bytes;
    if (!SafeAssetName(name))
      error = "not a name inside assets/textures";
    else
      bytes = ReadFile(path, &ok);
    if (ok) {
      bmp = DecodeImage(bytes, &error);
      if (!bmp) error = path + ": " + error;
    } else if (error.empty()) {
      error = "file not found: " + path;
    }
    if (!bmp) {
      Log::Errorf("render: texture '{}': {}; drawing magenta instead", name, error);
      bmp = MakePlaceholder();
      t.placeholder = true;
    }
  }
  t.id = t.placeholder ? placeholderTex_ : UploadTexture(*bmp, true);
  if (std::optional<Bitmap> relief = MakeProceduralRelief(name))
    t.relief = UploadTexture(*relief, true);
  return textures_[name] = t;
}

void Renderer::Collect(GameObject& o, const Mat4& parent, const OutlineHighlight* outline,
                       float glow, std::vector<Draw>& draws) {
  if (!o.activeSelf() || o.destroyPending()) return;
  const Transform& t = o.transform;
  Mat4 world = parent * Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* oh = dynamic_cast<const OutlineHighlight*>(c.get())) outline = oh;
    if (auto* l = dynamic_cast<const Light*>(c.get()); l && l->flicker > 0)
      glow = l->FlickerAt(engine_.frameCount());
  }
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
    if (!mr) continue;
    const GpuModel& gm = ModelFor(mr->mesh);
    int joints = -1;
    if (!gm.jointNames.empty() && dynamic_cast<const SkinnedMeshRenderer*>(mr))
      joints = PoseJoints(o, gm);
    for (const GpuPart& p : gm.parts) {
      const Material* m = &mr->material;
      if (p.slot >= 0)
        m = static_cast<size_t>(p.slot) < mr->materials.size()
                ? &mr->materials[static_cast<size_t>(p.slot)]
                : &p.material;
      Draw d{m, &p.mesh, world, 0, outline, gm.placeholder};
      d.glow = glow;
      d.object = &o;
      if (p.mesh.skinned && joints >= 0) {
        d.joints = joints;
        d.jointCount = static_cast<int>(gm.jointNames.size());
      }
      draws.push_back(d);
    }
  }
  for (auto& ch : o.children()) Collect(*ch, world, outline, glow, draws);
}

void Renderer::OnRender() {
  if (!Render(Screen::width(), Screen::height())) return;
  if (presentToWindow) Present();
}

namespace {
// Whether a plain opaque quad of the interface hides every pixel of a w x h screen.
bool CoversScreen(const UIDrawList& list, int w, int h) {
  for (const UIDrawCmd& c : list.cmds)
    if (c.kind == UIDrawCmd::Kind::Quad && !c.sprite && c.color.w >= 1 && c.rect.x <= 0 &&
        c.rect.y <= 0 && c.rect.x + c.rect.width >= static_cast<float>(w) &&
        c.rect.y + c.rect.height >= static_cast<float>(h))
      return true;
  return false;
}
}  // namespace

bool Renderer::Render(int width, int height) {
  if (width <= 0 || height <= 0 || !InitGpu()) return false;
  stats_ = {};
  // What is drawn is the screen: the user interface lays out for this size.
  Screen::SetSize(width, height);
  UISystem::SetScreenSize(width, height);
  if (++frames_ % 600 == 0) PurgeUiTextures();
  double scale = resolution.scale();
  int sw = std::clamp(static_cast<int>(std::lround(width * scale)), 1, width);
  int sh = std::clamp(static_cast<int>(std::lround(height * scale)), 1, height);
  // The interface first: while an opaque panel covers the whole screen (a menu's backdrop, a
  // full-screen ad) the 3D scene under it is not drawn at all.
  UIDrawList list = engine_.service<UISystem>().BuildDrawList();
  stats_.sceneCovered = CoversScreen(list, width, height);
  if (!stats_.sceneCovered) {
    EnsureTarget(scene_, sw, sh, true);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    glViewport(0, 0, sw, sh);
    DrawScene(width, height);
  }
  stats_.sceneWidth = sw;
  stats_.sceneHeight = sh;
  // The finished picture in one pass at full size: the scene stretched, the interface over it,
  // straight into the window's back buffer when presenting (a software renderer pays for every
  // full-size pass, and a copy to the window was one more).
  toWindow_ = presentToWindow;
  unsigned out = 0;
  if (!toWindow_) {
    EnsureTarget(frame_, width, height);
    out = frame_.fbo;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, width, height);
  // Cleared first, so the old picture is not read back in before being covered.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawUi(width, height, stats_.sceneCovered ? 0u : scene_.color, list);
  frameW_ = width;
  frameH_ = height;
  haveFrame_ = true;
  return true;
}

int Renderer::TextureLevels(const std::string& name) const {
  auto it = textures_.find(name);
  if (it == textures_.end() || !gpuReady_) return 0;
  glBindTexture(GL_TEXTURE_2D, it->second.id);
  int levels = 0;
  for (GLint w = 1; levels < 16; ++levels) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &w);
    if (w == 0) break;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return levels;
}

// The lights whose reach touches the object's bounding sphere, directional ones first, then
// spots, then points (the order the shader's loops take them in); at most kMaxObjectLights, the
// frame's order (nearest reach first) deciding among them.
int Renderer::SelectLights(const Draw& d, int* picked) const {
  Vec3 c = d.model.MulPoint(d.mesh->center);
  float r = d.mesh->radius * MaxScale(d.model);
  int n = 0;
  for (int type = 0; type < 3; ++type)
    for (size_t i = 0; i < lights_.size() && n < kMaxObjectLights; ++i) {
      const SceneLight& l = lights_[i];
      if (l.type != type) continue;
      if (type != 0) {
        Vec3 v = c - l.pos;
        float dist = v.magnitude();
        if (dist > l.range + r) continue;
        if (type == 1 && dist > r) {
          // Outside the cone: the sphere lies beyond the cone's slanted side.
          float along = Dot(v, l.dir);
          float across = std::sqrt(std::max(dist * dist - along * along, 0.f));
          if (across * l.cosOuter - along * l.sinOuter > r) continue;
        }
      }
      picked[n++] = static_cast<int>(i);
    }
  return n;
}

bool Renderer::DrawShadowMap(int light) {
  const SceneLight& l = lights_[static_cast<size_t>(light)];
  int size = quality_ == Quality::High ? 1024 : 512;
  if (size != shadowSize_) {
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // Float depth: the comparison reads it without converting each texel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float white[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("render: the shadow map cannot be drawn; no shadows");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      quality_ = Quality::Low;
      return false;
    }
    shadowSize_ = size;
  }
  // A little wider than the cone, so that the soft edge samples inside the map.
  float nearZ = 0.05f;
  Mat4 viewProj = Mat4::Perspective(std::min(l.spotAngle + 4, 170.f), 1, nearZ, l.range) *
                  Mat4::View(l.pos, l.rot);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClearDepth(1);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.f);
  const Program* bound = nullptr;
  auto use = [&](bool skinned) {
    const Program& p = ProgramFor(skinned ? kLitSkinned : 0, true);
    if (&p == bound) return;
    bound = &p;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.u.viewProj, 1, GL_FALSE, viewProj.m);
  };
  unsigned boundVao = 0;
  for (const Draw& d : draws_) {
    if (d.placeholder) continue;
    // Only what the cone reaches.
    Vec3 c = d.model.MulPoint(d.mesh->center);
    float r = d.mesh->radius * MaxScale(d.model);
    Vec3 v = c - l.pos;
    float dist = v.magnitude();
    if (dist > l.range + r) continue;
    if (dist > r) {
      float along = Dot(v, l.dir);
      float across = std::sqrt(std::max(dist * dist - along * along, 0.f));
      if (across * l.cosOuter - along * l.sinOuter > r) continue;
    }
    use(d.joints >= 0);
    glUniformMatrix4fv(bound->u.model, 1, GL_FALSE, d.model.m);
    if (d.joints >= 0)
      glUniformMatrix4fv(bound->u.joints, d.jointCount, GL_FALSE,
                         jointData_[static_cast<size_t>(d.joints)].m);
    if (d.mesh->vao != boundVao) glBindVertexArray(boundVao = d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    ++stats_.shadowCasters;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  // From world to the map's clip space; the lit shader maps it to texture coordinates.
  shadowMat_ = viewProj;
  return true;
}

namespace {

// The part of the screen a box covers: none when it lies wholly behind the eye, the whole
// screen when only part of it does.
Renderer::ScreenRect ScreenBoundsOfBox(const Mat4& viewProj, Vec3 lo, Vec3 hi) {
  Renderer::ScreenRect r;
  int behind = 0;
  for (int k = 0; k < 8; ++k) {
    Vec3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    float w = viewProj.at(3, 0) * p.x + viewProj.at(3, 1) * p.y + viewProj.at(3, 2) * p.z +
              viewProj.at(3, 3);
    if (w < 1e-3f) {
      ++behind;
      continue;
    }
    Vec3 c = viewProj.MulPoint(p);
    r.x0 = std::min(r.x0, c.x / w);
    r.x1 = std::max(r.x1, c.x / w);
    r.y0 = std::min(r.y0, c.y / w);
    r.y1 = std::max(r.y1, c.y / w);
  }
  if (behind == 8) return {};
  return behind > 0 ? Renderer::ScreenRect{-1, -1, 1, 1} : r;
}

Renderer::ScreenRect Intersect(const Renderer::ScreenRect& a, const Renderer::ScreenRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool BoxesTouch(Vec3 alo, Vec3 ahi, Vec3 blo, Vec3 bhi) {
  return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z &&
         blo.z <= ahi.z;
}

bool SphereTouchesBox(Vec3 c, float r, Vec3 lo, Vec3 hi) {
  Vec3 q{std::clamp(c.x, lo.x, hi.x), std::clamp(c.y, lo.y, hi.y), std::clamp(c.z, lo.z, hi.z)};
  return (q - c).sqrMagnitude() <= r * r;
}

float& Axis(Vec3& v, int a) {
  return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

}  // namespace

bool Renderer::LeafShuts(const GameObject* leaf, Vec3 lo, Vec3 hi) const {
  for (const Draw& d : draws_) {
    if (d.object != leaf) continue;
    // The leaf's world box, and its thinnest side (its thickness).
    Vec3 llo{1e30f, 1e30f, 1e30f}, lhi{-1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 8; ++k) {
      const Vec3 &a = d.mesh->boundsMin, &b = d.mesh->boundsMax;
      Vec3 p = d.model.MulPoint({k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z});
      llo = {std::min(llo.x, p.x), std::min(llo.y, p.y), std::min(llo.z, p.z)};
      lhi = {std::max(lhi.x, p.x), std::max(lhi.y, p.y), std::max(lhi.z, p.z)};
    }
    Vec3 ext = d.mesh->boundsMax - d.mesh->boundsMin;
    float thin = std::min({d.model.MulDir({ext.x, 0, 0}).magnitude(),
                           d.model.MulDir({0, ext.y, 0}).magnitude(),
                           d.model.MulDir({0, 0, ext.z}).magnitude()});
    // Across the opening the leaf must lie flat (turned open by a degree or two at most) and
    // within the wall; along it, cover the opening up to the frame's few centimetres.
    Vec3 size = hi - lo;
    int across = size.x <= size.y && size.x <= size.z ? 0 : size.y <= size.z ? 1 : 2;
    constexpr float kFrame = 0.1f, kFlat = 0.03f;
    for (int a = 0; a < 3; ++a) {
      float l0 = Axis(llo, a), l1 = Axis(lhi, a), p0 = Axis(lo, a), p1 = Axis(hi, a);
      if (a == across) {
        if (l1 - l0 > thin + kFlat || l0 < p0 - kFlat || l1 > p1 + kFlat) return false;
      } else if (l0 > p0 + kFrame || l1 < p1 - kFrame) {
        return false;
      }
    }
    return true;
  }
  return false;  // a leaf not drawn shuts nothing
}

bool Renderer::SeeRooms(const Mat4& viewProj, Vec3 eye) {
  rooms_.clear();
  engine_.FindObjectsOfType(roomList_);
  for (RenderRoom* r : roomList_) {
    if (!r->enabled()) continue;
    RoomView v;
    r->Bounds(&v.lo, &v.hi);
    rooms_.push_back(v);
  }
  openingCount_ = 0;
  engine_.FindObjectsOfType(portalList_);
  for (RenderPortal* p : portalList_) {
    if (!p->enabled()) continue;
    if (openingCount_ == openings_.size()) openings_.emplace_back();
    Opening& o = openings_[openingCount_];
    o.rooms.clear();
    p->Bounds(&o.lo, &o.hi);
    // It joins the rooms it reaches into through the wall (its thin side), not those it only
    // brushes along its edges: a doorway at the corner of a room does not open into the room
    // round the corner.
    Vec3 size = o.hi - o.lo;
    int across = size.x <= size.y && size.x <= size.z ? 0 : size.y <= size.z ? 1 : 2;
    Vec3 lo = o.lo, hi = o.hi;
    for (int a = 0; a < 3; ++a)
      if (a != across) {
        float inset = std::min(0.02f, (Axis(hi, a) - Axis(lo, a)) * 0.25f);
        Axis(lo, a) += inset;
        Axis(hi, a) -= inset;
      }
    for (size_t i = 0; i < rooms_.size(); ++i)
      if (BoxesTouch(lo, hi, rooms_[i].lo, rooms_[i].hi)) o.rooms.push_back(static_cast<int>(i));
    o.shut = p->leaf && LeafShuts(p->leaf.get(), o.lo, o.hi);
    if (o.rooms.size() >= 2) ++openingCount_;
  }
  const auto openings = std::span<const Opening>(openings_.data(), openingCount_);
  // From the rooms the eye is in (two where they meet), through each opening that is open and
  // shows within the part of the screen the room is seen in, to the rooms beyond.
  std::vector<RoomStep>& todo = roomSteps_;
  todo.clear();
  const ScreenRect whole{-1, -1, 1, 1};
  for (size_t i = 0; i < rooms_.size(); ++i)
    if (SphereTouchesBox(eye, 0, rooms_[i].lo, rooms_[i].hi))
      todo.push_back({static_cast<int>(i), whole});
  for (const Opening& o : openings)
    if (!o.shut && SphereTouchesBox(eye, 0, o.lo, o.hi))
      for (int r : o.rooms) todo.push_back({r, whole});
  if (todo.empty()) return false;
  for (const RoomStep& s : todo) rooms_[static_cast<size_t>(s.room)].seen = whole;
  // Each step widens where a room is seen, so this ends; the cap only bounds odd plans.
  for (int steps = 0; !todo.empty() && steps < 512; ++steps) {
    RoomStep s = todo.back();
    todo.pop_back();
    for (const Opening& o : openings) {
      if (o.shut || std::find(o.rooms.begin(), o.rooms.end(), s.room) == o.rooms.end()) continue;
      ScreenRect through = Intersect(s.rect, ScreenBoundsOfBox(viewProj, o.lo, o.hi));
      if (through.empty()) continue;
      for (int r : o.rooms) {
        if (r == s.room) continue;
        ScreenRect& seen = rooms_[static_cast<size_t>(r)].seen;
        if (!seen.empty() && seen.x0 <= through.x0 && seen.y0 <= through.y0 &&
            seen.x1 >= through.x1 && seen.y1 >= through.y1)
          continue;
        seen = seen.empty()
                   ? through
                   : ScreenRect{std::min(seen.x0, through.x0), std::min(seen.y0, through.y0),
                                std::max(seen.x1, through.x1), std::max(seen.y1, through.y1)};
        todo.push_back({r, through});
      }
    }
  }
  for (const RoomView& r : rooms_) stats_.roomsSeen += r.seen.empty() ? 0 : 1;
  return true;
}

bool Renderer::InRoomSeen(Vec3 c, float r, const Mat4& viewProj) const {
  bool inAny = false;
  std::optional<ScreenRect> shows;
  for (const RoomView& room : rooms_) {
    if (!SphereTouchesBox(c, r, room.lo, room.hi)) continue;
    inAny = true;
    if (room.seen.empty()) continue;
    if (!shows) shows = ScreenBoundsOfBox(viewProj, c - Vec3{r, r, r}, c + Vec3{r, r, r});
    if (!Intersect(room.seen, *shows).empty()) return true;
  }
  return !inAny;
}

void Renderer::DrawScene(int w, int h) {
  Camera* cam = Camera::main();
  Vec3 camPos = cam ? cam->transform().position() : Vec3{};
  Quat camRot = cam ? cam->transform().rotation() : Quat{};
  if (viewOverride) {
    camPos = viewOverride->position;
    camRot = viewOverride->rotation;
  }
  Color bg = cam ? (cam->fog ? cam->fogColor : cam->backgroundColor) : Color{0, 0, 0, 1};
  // The view is cleared after the shadow map is drawn: a software renderer finishes the work
  // queued for a frame buffer when another is bound, and a clear alone is a whole pass.
  auto clear = [&] {
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };
  if (!cam) {
    clear();
    return;
  }

  float aspect = cam->aspect > 0 ? cam->aspect : static_cast<float>(w) / static_cast<float>(h);
  float nearZ = std::max(cam->nearClipPlane, 1e-3f);
  float farZ = std::max(cam->farClipPlane, nearZ + 1e-2f);
  float fov = Clamp(cam->fieldOfView, 1, 179);
  Mat4 view = Mat4::View(camPos, camRot);
  Mat4 viewProj = Mat4::Perspective(fov, aspect, nearZ, farZ) * view;
  Vec3 camFwd = camRot * Vec3::forward();

  // Objects and lights of the active scene and of the objects kept across loads.
  draws_.clear();
  jointData_.clear();
  Mat4 identity;
  for (auto& r : engine_.activeScene().roots()) Collect(*r, identity, nullptr, 1, draws_);
  for (auto& r : engine_.persistentScene().roots()) Collect(*r, identity, nullptr, 1, draws_);

  Vec3 ambient{};
  std::vector<std::pair<float, SceneLight>>& found = foundLights_;
  found.clear();
  engine_.FindObjectsOfType(lightList_);
  for (Light* l : lightList_) {
    if (!l->enabled() || l->intensity <= 0) continue;
    Vec3 c = Vec3{l->color.x, l->color.y, l->color.z} * l->intensity *
             l->FlickerAt(engine_.frameCount());
    if (l->type == LightType::Ambient) {
      ambient += c;
      continue;
    }
    SceneLight s{};
    s.type = l->type == LightType::Directional ? 0 : l->type == LightType::Spot ? 1 : 2;
    s.pos = l->transform().position();
    s.rot = l->transform().rotation();
    s.dir = l->transform().forward();
    s.spotAngle = Clamp(l->spotAngle, 1, 179);
    s.shadows = l->shadows;
    s.color = c;
    s.range = std::max(l->range, 1e-3f);
    float half = Clamp(l->spotAngle, 1, 179) * 0.5f * kDeg2Rad;
    s.cosOuter = std::cos(half);
    s.sinOuter = std::sin(half);
    // The cone's edge softens over the outer 30% of its cosine range.
    s.invSpan = 1 / std::max((1 - s.cosOuter) * 0.3f, 1e-6f);
    // Directional lights first, then those whose reach comes closest to the camera.
    float priority = s.type == 0 ? -1e9f : Distance(s.pos, camPos) - s.range;
    found.push_back({priority, s});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  lights_.clear();
  for (size_t i = 0; i < found.size() && i < static_cast<size_t>(kMaxLights); ++i)
    lights_.push_back(found[i].second);
  stats_.lights = static_cast<int>(lights_.size());

  // The torch's shadow: the shadowed spot light nearest the camera, drawn before the view's
  // culling because things out of view still throw shadows into it.
  GLint viewport[4] = {0, 0, w, h};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLint sceneFbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &sceneFbo);
  shadowLight_ = -1;
  if (quality_ != Quality::Low)
    for (size_t i = 0; i < lights_.size(); ++i)
      if (lights_[i].type == 1 && lights_[i].shadows) {
        if (DrawShadowMap(static_cast<int>(i))) shadowLight_ = static_cast<int>(i);
        break;
      }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(sceneFbo));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  clear();

  // Cull against the view frustum, beyond the fog (where everything is the fog's colour, as the
  // cleared background is) and in rooms the camera does not see; then draw front to back so
  // hidden pixels are skipped early.
  const bool byRoom = SeeRooms(viewProj, camPos);
  const float fogEnd = cam->fog ? std::max(cam->fogEnd, nearZ) : farZ;
  float tanY = std::tan(fov * 0.5f * kDeg2Rad), tanX = tanY * aspect;
  float cy = 1 / std::sqrt(1 + tanY * tanY), sy = tanY * cy;
  float cx = 1 / std::sqrt(1 + tanX * tanX), sx = tanX * cx;
  size_t kept = 0;
  for (auto& d : draws_) {
    Vec3 vc = view.MulPoint(d.model.MulPoint(d.mesh->center));
    float r = d.mesh->radius * MaxScale(d.model) + (d.outline ? d.outline->width : 0.f);
    bool out = vc.z + r < nearZ || vc.z - r > farZ || vc.z - r > fogEnd ||
               std::fabs(vc.x) * cx - vc.z * sx > r || std::fabs(vc.y) * cy - vc.z * sy > r ||
               (byRoom && !InRoomSeen(d.model.MulPoint(d.mesh->center), r, viewProj));
    if (out) {
      ++stats_.meshesCulled;
      continue;
    }
    // By the centre: furniture before the walls and floor behind it. (By the nearest point of
    // the bounds, the room's big surfaces come first and are shaded under everything: a
    // fifth more work in the house.)
    d.depth = vc.z;
    draws_[kept++] = d;
  }
  draws_.resize(kept);
  std::sort(draws_.begin(), draws_.end(),
            [](const Draw& a, const Draw& b) { return a.depth < b.depth; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  const bool high = quality_ == Quality::High;
  ++frameCount_;

  // The program in use; its frame-wide uniforms are set the first time it is used in a frame,
  // and the lights of the last draw are forgotten when it changes (uniforms are per program).
  const Program* prog = nullptr;
  int lightKey[kMaxObjectLights + 1] = {-1};
  auto use = [&](unsigned features) {
    Program& p = ProgramFor(features);
    if (&p == prog) return;
    prog = &p;
    lightKey[0] = -1;
    glUseProgram(p.id);
    if (p.frame == frameCount_) return;
    p.frame = frameCount_;
    const auto& u = p.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(u.ambient, ambient.x, ambient.y, ambient.z);
    glUniform3f(u.camPos, camPos.x, camPos.y, camPos.z);
    glUniform3f(u.camFwd, camFwd.x, camFwd.y, camFwd.z);
    float fogSpan = std::max(cam->fogEnd - cam->fogStart, 1e-3f);
    glUniform3f(u.fog, cam->fogEnd, 1 / fogSpan, cam->fog ? 1.f : 0.f);
    glUniform3f(u.fogColor, cam->fogColor.x, cam->fogColor.y, cam->fogColor.z);
    glUniform1i(u.tex, 0);
    glUniform1i(u.shadowMap, 1);
    glUniform1i(u.reliefTex, 2);
    glUniformMatrix4fv(u.shadowMat, 1, GL_FALSE, shadowMat_.m);
    glUniform1f(u.shadowTexel, shadowSize_ > 0 ? 1.f / static_cast<float>(shadowSize_) : 0.f);
    glUniform3f(u.post, 1, 0.8f, high ? 0.025f : 0.f);
    glUniform1f(u.frame, static_cast<float>(frameCount_ % 1024));
    glUniform2f(u.viewport, static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
  };

  // State already set, so that consecutive draws change only what differs.
  unsigned boundTex = 0, boundVao = 0, boundRelief = 0;
  auto setLights = [&](const int* picked, int n) {
    if (n == lightKey[0] && std::equal(picked, picked + n, lightKey + 1)) return;
    lightKey[0] = n;
    std::copy(picked, picked + n, lightKey + 1);
    int count[3] = {0, 0, 0};
    float pos[kMaxObjectLights * 4], dir[kMaxObjectLights * 4], col[kMaxObjectLights * 4];
    for (int i = 0; i < n; ++i) {
      const SceneLight& l = lights_[static_cast<size_t>(picked[i])];
      ++count[l.type];
      const float p[4] = {l.pos.x, l.pos.y, l.pos.z, 1 / (l.range * l.range)};
      const float q[4] = {l.dir.x, l.dir.y, l.dir.z, l.cosOuter};
      const float c[4] = {l.color.x, l.color.y, l.color.z, l.invSpan};
      std::copy(p, p + 4, pos + i * 4);
      std::copy(q, q + 4, dir + i * 4);
      std::copy(c, c + 4, col + i * 4);
    }
    int slot = -1;
    for (int i = 0; i < n; ++i)
      if (picked[i] == shadowLight_) slot = i;
    glUniform1i(prog->u.shadowSlot, slot);
    glUniform1i(prog->u.dirCount, count[0]);
    glUniform1i(prog->u.spotCount, count[1]);
    glUniform1i(prog->u.pointCount, count[2]);
    if (n > 0) {
      glUniform4fv(prog->u.lightPos, n, pos);
      glUniform4fv(prog->u.lightDir, n, dir);
      glUniform4fv(prog->u.lightColor, n, col);
    }
  };

  auto drawOne = [&](const Draw& d, bool outline) {
    const Material& m = *d.material;
    unsigned texId = whiteTex_, reliefId = 0;
    unsigned features = d.joints >= 0 ? kLitSkinned : 0;
    int picked[kMaxObjectLights];
    int n = 0;
    bool magenta = d.placeholder;
    if (!outline) {
      texId = placeholderTex_;
      if (!magenta) {
        const GpuTexture& tex = TextureFor(m.texture);
        magenta = tex.placeholder;
        texId = tex.id;
        reliefId = tex.relief;
      }
    }
    // Placeholders glow so they are seen even in the dark.
    if (outline || magenta) {
      features |= kLitUnlit;
    } else {
      n = SelectLights(d, picked);
      stats_.objectLights += n;
      if (shadowLight_ >= 0 && std::find(picked, picked + n, shadowLight_) != picked + n)
        features |= kLitShadow;
      if (m.specular > 0) features |= kLitSpecular;
      if (high) features |= kLitHigh;
      // Low draws the surfaces flat.
      if (reliefId && quality_ != Quality::Low) features |= kLitNormalMap;
    }
    use(features);
    const auto& u = prog->u;
    float nm[9];
    d.model.NormalMatrix(nm);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, d.model.m);
    glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, nm);
    if (d.joints >= 0)
      glUniformMatrix4fv(u.joints, d.jointCount, GL_FALSE,
                         jointData_[static_cast<size_t>(d.joints)].m);
    glUniform2f(u.tiling, m.tiling.x, m.tiling.y);
    if (outline) {
      glUniform4f(u.color, d.outline->color.x, d.outline->color.y, d.outline->color.z, 1);
      glUniform1f(u.outline, d.outline->width);
    } else {
      if (magenta)
        glUniform4f(u.color, 1, 1, 1, 1);
      else
        glUniform4f(u.color, m.color.x, m.color.y, m.color.z, m.color.w);
      glUniform3f(u.emission, m.emission.x * d.glow, m.emission.y * d.glow, m.emission.z * d.glow);
      glUniform1f(u.specular, m.specular);
      glUniform1f(u.outline, 0);
      if (!magenta) setLights(picked, n);
    }
    if (texId != boundTex) glBindTexture(GL_TEXTURE_2D, boundTex = texId);
    if ((features & kLitNormalMap) && reliefId != boundRelief) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, boundRelief = reliefId);
      glActiveTexture(GL_TEXTURE0);
    }
    if (d.mesh->vao != boundVao) glBindVertexArray(boundVao = d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  };
  for (const Draw& d : draws_) drawOne(d, false);
  stats_.meshesDrawn = static_cast<int>(draws_.size());
  // Outlines: the back faces pushed out along the normals show as a rim around the object.
  glCullFace(GL_FRONT);
  for (const Draw& d : draws_)
    if (d.outline) drawOne(d, true);
  glCullFace(GL_BACK);
  glBindVertexArray(0);
}

void Renderer::FlushUi(unsigned texture, int mode) {
  if (uiVerts_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(uiMode_, mode);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts_.size() * sizeof(float)),
               uiVerts_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts_.size() / 8));
  ++stats_.drawCalls;
  uiVerts_.clear();
}

void Renderer::DrawUi(int w, int h, unsigned scene, UIDrawList& list) {
  if (!overlayText.empty()) {
    if (!overlayFont_) overlayFont_ = engine_.service<UISystem>().font("DejaVuSans");
    TextSettings s;
    s.pixelSize = 16;
    s.wrap = false;
    Rect area{8, static_cast<float>(h) - 30, static_cast<float>(w) - 16, 22};
    TextLayout layout = overlayFont_->Layout(overlayText, area, s);
    UIDrawCmd bgCmd;
    bgCmd.rect = {4, static_cast<float>(h) - 32, layout.size.x + 12, 28};
    bgCmd.color = {0, 0, 0, 0.6f};
    list.cmds.push_back(bgCmd);
    UIDrawCmd text;
    text.kind = UIDrawCmd::Kind::Text;
    text.rect = area;
    text.color = overlayFont_->placeholder() ? Color{1, 0, 1, 1} : Color{0.4f, 1, 0.4f, 1};
    text.font = overlayFont_;
    text.firstGlyph = list.glyphs.size();
    text.glyphCount = layout.glyphs.size();
    list.glyphs.insert(list.glyphs.end(), layout.glyphs.begin(), layout.glyphs.end());
    list.cmds.push_back(text);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(uiProgram_);
  glUniform2f(uiScreen_, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(glGetUniformLocation(uiProgram_, "uTex"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);

  unsigned curTex = 0;
  int curMode = 0;
  auto quad = [&](const Rect& r, Vec2 uv0, Vec2 uv1, Color c) {
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // uv0 belongs to the top-left corner, uv1 to the bottom-right one.
    const float v[6][4] = {{x0, y1, uv0.x, uv0.y}, {x1, y1, uv1.x, uv0.y}, {x1, y0, uv1.x, uv1.y},
                           {x0, y1, uv0.x, uv0.y}, {x1, y0, uv1.x, uv1.y}, {x0, y0, uv0.x, uv1.y}};
    for (auto& p : v) uiVerts_.insert(uiVerts_.end(), {p[0], p[1], p[2], p[3], c.x, c.y, c.z, c.w});
    ++stats_.uiQuads;
  };
  auto use = [&](unsigned tex, int mode) {
    if (tex == curTex && mode == curMode) return;
    FlushUi(curTex, curMode);
    curTex = tex;
    curMode = mode;
  };

  // The 3D scene first, stretched over the whole screen and not blended: the interface's own
  // program does it in the same pass as the interface (a copy of its own was dearer).
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (scene) {
    quad({0, 0, fw, fh}, {0, 1}, {1, 0}, {1, 1, 1, 1});
    FlushUi(scene, 0);
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  for (const UIDrawCmd& cmd : list.cmds) {
    if (cmd.kind == UIDrawCmd::Kind::Quad) {
      unsigned tex = whiteTex_;
      if (cmd.sprite) {
        UiTexture& t = spriteTextures_[cmd.sprite->id()];
        if (!t.id || t.version != cmd.sprite->version() || t.owner.expired()) {
          t.owner = cmd.sprite;
          FlushUi(curTex, curMode);  // the pending quads still need their own texture
          Bitmap b{cmd.sprite->width(), cmd.sprite->height(), cmd.sprite->pixels()};
          if (t.id) glDeleteTextures(1, &t.id);
          t.id = UploadTexture(b, false);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
          t.version = cmd.sprite->version();
        }
        tex = t.id;
      }
      use(tex, 0);
      quad(cmd.rect, cmd.uv0, cmd.uv1, cmd.color);
    } else if (cmd.font && cmd.glyphCount > 0) {
      const GlyphAtlas& atlas = cmd.font->atlas();
      UiTexture& t = atlasTextures_[&atlas];
      if (!t.id || t.version != atlas.changed() || t.owner.expired()) {
        t.owner = cmd.font;
        FlushUi(curTex, curMode);
        if (!t.id) glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED,
                     GL_UNSIGNED_BYTE, atlas.pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.version = atlas.changed();
      }
      use(t.id, 1);
      size_t end = std::min(cmd.firstGlyph + cmd.glyphCount, list.glyphs.size());
      for (size_t i = cmd.firstGlyph; i < end; ++i)
        quad(list.glyphs[i].rect, list.glyphs[i].uv0, list.glyphs[i].uv1, cmd.color);
    }
  }
  FlushUi(curTex, curMode);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

// Pictures of sprites that no longer exist.
void Renderer::PurgeUiTextures() {
  for (auto* m : {&spriteTextures_}) {
    for (auto it = m->begin(); it != m->end();) {
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = m->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto it = atlasTextures_.begin(); it != atlasTextures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = atlasTextures_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::Present() {
  if (!haveFrame_ || toWindow_) return;  // drawn there already
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, frame_.w, frame_.h, 0, 0, frame_.w, frame_.h, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
}

Bitmap Renderer::ReadPixels() {
  Bitmap b;
  if (!haveFrame_) return b;
  if (toWindow_) {
    // The window's buffer is gone after the swap: the same frame again, offscreen.
    bool keep = presentToWindow;
    presentToWindow = false;
    bool ok = Render(frameW_, frameH_);
    presentToWindow = keep;
    if (!ok) return b;
  }
  const int fw = frame_.w, fh = frame_.h;
  b.width = fw;
  b.height = fh;
  b.rgba.resize(static_cast<size_t>(fw) * fh * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, b.rgba.data());
  // OpenGL's rows run from the bottom; pictures from the top.
  size_t row = static_cast<size_t>(fw) * 4;
  for (int y = 0; y < fh / 2; ++y)
    std::swap_ranges(b.rgba.begin() + static_cast<long>(y * row),
                     b.rgba.begin() + static_cast<long>((y + 1) * row),
                     b.rgba.begin() + static_cast<long>((fh - 1 - y) * row));
  for (size_t i = 3; i < b.rgba.size(); i += 4) b.rgba[i] = 255;
  return b;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  Bitmap b = ReadPixels();
  if (b.width == 0) {
    Log::Errorf("render: no frame to write to {}", path);
    return false;
  }
  if (!WritePng(path, b)) {
    Log::Errorf("render: cannot write the screenshot {}", path);
    return false;
  }
  Log::Infof("render: screenshot {} ({}x{})", path, b.width, b.height);
  return true;
}

}  // namespace wh
