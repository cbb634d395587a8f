#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wh {
namespace {

Vec3 FaceNormal(const MeshData& m, size_t i) {
  const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
             c = m.vertices[m.indices[i + 2]].position;
  return Cross(b - a, c - a);
}

TEST(MeshTest, PrimitivesFaceOutwardWithTheirStatedSize) {
  struct Case {
    const char* name;
    Vec3 size;
  } cases[] = {{"box", {1, 1, 1}},     {"sphere", {1, 1, 1}}, {"cylinder", {1, 2, 1}},
               {"capsule", {1, 2, 1}}, {"plane", {1, 0, 1}},  {"quad", {1, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = MakePrimitive(c.name);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->indices.empty());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    Vec3 size = m->boundsMax - m->boundsMin;
    EXPECT_NEAR(size.x, c.size.x, 1e-3);
    EXPECT_NEAR(size.y, c.size.y, 1e-3);
    EXPECT_NEAR(size.z, c.size.z, 1e-3);
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
    // Culling keeps the side a triangle's winding points to: it must be the outside.
    Vec3 outside = std::string(c.name) == "plane"  ? Vec3{0, 1, 0}
                   : std::string(c.name) == "quad" ? Vec3{0, 0, -1}
                                                   : Vec3{};
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      Vec3 centroid =
          (m->vertices[m->indices[i]].position + m->vertices[m->indices[i + 1]].position +
           m->vertices[m->indices[i + 2]].position) /
          3.f;
      Vec3 dir = outside == Vec3{} ? centroid : outside;
      ASSERT_GT(Dot(FaceNormal(*m, i), dir), 0) << "triangle " << i / 3;
    }
  }
  EXPECT_FALSE(MakePrimitive("teapot"));
}

// A wall is a box scaled long and flat, tiled [along, up]: on every side face the texture's first
// axis must run along the ground and its second one up, or the picture is stretched along the wall
// and shows as streaks when the torch sweeps it at a shallow angle. Seen from outside the face,
// the first axis runs to the right, so pictures are not mirrored.
TEST(MeshTest, BoxSideFacesRunTheTextureAlongTheGroundAndUp) {
  MeshData m = MakeBox();
  int sides = 0;
  for (size_t i = 0; i < m.vertices.size(); i += 4) {
    const Vertex* q = &m.vertices[i];
    if (std::fabs(q[0].normal.y) > 0.5f) continue;
    ++sides;
    SCOPED_TRACE(testing::Message() << "face normal " << q[0].normal.x << " " << q[0].normal.z);
    // Texture axes in space, from how position changes with uv over the quad's corners.
    Vec3 du{}, dv{};
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        Vec2 duv = q[b].uv - q[a].uv;
        Vec3 dp = q[b].position - q[a].position;
        if (std::fabs(duv.y) < 1e-6f && duv.x > 0.5f) du = dp;
        if (std::fabs(duv.x) < 1e-6f && duv.y > 0.5f) dv = dp;
      }
    EXPECT_NEAR(du.y, 0, 1e-5);
    EXPECT_NEAR(du.magnitude(), 1, 1e-5);
    EXPECT_NEAR(dv.y, 1, 1e-5);
    // Seen from outside, right is Cross(normal, up) in our left-handed axes.
    EXPECT_GT(Dot(Cross(q[0].normal, Vec3{0, 1, 0}), du), 0.5f);
  }
  EXPECT_EQ(sides, 4);
}

TEST(MeshTest, ObjReadsPolygonsRelativeIndicesAndMirrorsIntoOurAxes) {
  const char* text =
      "# a unit square and a triangle\n"
      "mtllib x.mtl\no Square\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 0 1\n"
      "usemtl m\ns off\n"
      "f 1/1/1 2/2/1 3/3/1 4/4/1\r\n"
      "f -4//1 -3//1 -2//1\n";
  std::string err;
  auto m = ParseObj(text, "square.obj", &err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(m->indices.size(), 9u);  // a quad fanned into two, and one triangle
  // Counter-clockwise towards +Z in the file's right-handed axes faces -Z in ours.
  for (size_t i = 0; i < m->indices.size(); i += 3) EXPECT_LT(FaceNormal(*m, i).z, 0);
  EXPECT_EQ(m->vertices[m->indices[0]].normal.z, -1);
}

TEST(MeshTest, ObjWithoutNormalsGetsThemFromItsFaces) {
  std::string err;
  auto m = ParseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "t.obj", &err);
  ASSERT_TRUE(m) << err;
  for (const auto& v : m->vertices) EXPECT_NEAR(v.normal.z, -1, 1e-6);
}

TEST(MeshTest, BrokenObjFilesAreRejectedWithFileAndLine) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0\0", 12), "bad.obj:1: unknown statement"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 999999999\n",
       "bad.obj:4: face index 999999999 out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999999999999999\n", "bad.obj:4: bad face corner"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "bad.obj:4: face index 0 out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", "out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/5 2/5 3/5\n", "out of range"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "fewer than three corners"},
      {"v 0 nan 0\n", "bad.obj:1: expected three finite numbers"},
      {"v 1e999 0 0\n", "expected three finite numbers"},
      {"v 0 0\n", "expected three finite numbers"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "bad face corner"},
      {"v 0 0 0\n", "no faces"},
      {"", "no faces"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseObj(c.text, "bad.obj", &err)) << c.want;
    EXPECT_NE(err.find(c.want), std::string::npos) << "got: " << err;
  }
}

TEST(MeshTest, ObjLimitsBoundSizeAndVertexCount) {
  ObjLimits tight;
  tight.maxBytes = 16;
  std::string err;
  EXPECT_FALSE(ParseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "big.obj", &err, tight));
  EXPECT_NE(err.find("larger than the limit"), std::string::npos);
  tight = {};
  tight.maxVertices = 2;
  EXPECT_FALSE(ParseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "big.obj", &err, tight));
  EXPECT_NE(err.find("too many vertices"), std::string::npos);
}

}  // namespace
}  // namespace wh
