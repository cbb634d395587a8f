// glTF models: the generated ones load with what the game relies on, and damaged or hostile files
// of every kind are refused with a reason instead of crashing.
#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/paths.h"
#include "platform/render/mesh_renderer.h"
#include "support/engine_fixture.h"

namespace wh {
namespace {

std::string ModelsDir() {
  return DefaultAssetsDir() + "/models";
}

// Packs three bytes into 24 bits and emits them as four 6-bit letters, highest first. The uint8_t
// casts matter: where char is signed, a byte such as 0x89 would otherwise spread its sign over the
// whole word.
std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Adding to i instead of subtracting from size() keeps the unsigned comparison from wrapping on
  // inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = uint8_t(in[i]) << 16 | uint8_t(in[i + 1]) << 8 | uint8_t(in[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += t[(v >> k) & 63];
  }
  // One byte left gives two letters and "==", two bytes left give three letters and "=".
  // Triangle's 44 bytes make 14 full groups and two bytes over, so its text is 60 characters long.
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16 | uint8_t(in[i + 1]) << 8;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// One triangle in a .gltf whose buffer is inline; `edit` breaks it in a chosen way.
std::string Triangle(const std::function<void(nlohmann::json&)>& edit = {}) {
  float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  uint16_t idx[3] = {0, 1, 2};
  std::string bin(reinterpret_cast<const char*>(pos), sizeof pos);
  bin.append(reinterpret_cast<const char*>(idx), sizeof idx);
  // Positions take 36 bytes and indices 6; two zero bytes round the buffer up to 44. The index
  // view still states 6, so the padding is never read as an index.
  bin.append(2, '\0');
  // Accessor 0 reads the positions through view 0, accessor 1 the indices through view 1. In these
  // brace lists nlohmann::json makes an object of a list whose items are all pairs led by a
  // string, so the extra pair of braces is what turns a single scene, node or mesh into an array.
  nlohmann::json j = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", "Tri"}, {"mesh", 0}}}},
      {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", 5126},
         {"type", "VEC3"},
         {"count", 3},
         {"min", {0, 0, 0}},
         {"max", {1, 1, 0}}},
        {{"bufferView", 1}, {"componentType", 5123}, {"type", "SCALAR"}, {"count", 3}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
        {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
      {"buffers",
       {{{"byteLength", bin.size()},
         {"uri", "data:application/octet-stream;base64," + Base64(bin)}}}}};
  // Runs on the finished document, after the buffer is encoded: an edit changes what the JSON
  // claims about the bytes, not the 44 bytes themselves. Without an edit the triangle stays valid.
  if (edit) edit(j);
  return j.dump();
}

TEST(ModelTest, TheOldWomanIsSkinnedToHerRigWithHerMaterialSlots) {
  std::string err;
  auto m = LoadModel(ModelsDir() + "/old_woman.glb", &err);
  ASSERT_TRUE(m) << err;
  std::vector<std::string> joints;
  // joints holds node indices, and skin weights refer to positions in this list, not to nodes. The
  // order compared below is therefore part of the contract: joint 4 is ArmL further down.
  for (int j : m->joints) joints.push_back(m->nodes[static_cast<size_t>(j)].name);
  EXPECT_EQ(joints, (std::vector<std::string>{"Body", "Head", "EyeL", "EyeR", "ArmL", "ArmR"}));
  ASSERT_EQ(m->materials.size(), 5u);
  EXPECT_EQ(m->materials[0].name, "Dress");  // the slot character selection replaces
  EXPECT_EQ(m->materials[3].name, "Eyes");
  EXPECT_GT(m->materials[3].specular, 0.5f);  // her eyes catch the torch
  // She stands on the floor, about 1.75 m tall, facing +Z (her nose is the front-most point).
  EXPECT_NEAR(m->boundsMin.y, 0, 0.05);
  EXPECT_NEAR(m->boundsMax.y, 1.77, 0.06);
  Vec3 front{0, 0, -1e9f};
  for (const ModelPart& p : m->parts) {
    // Skin entries run parallel to the vertices, so the sizes must match before both are indexed
    // with i.
    ASSERT_EQ(p.mesh.skin.size(), p.mesh.vertices.size());
    for (size_t i = 0; i < p.mesh.vertices.size(); ++i) {
      const SkinWeights& w = p.mesh.skin[i];
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        // Checked for all four slots, even those of zero weight, because each must stay within the
        // six joints.
        ASSERT_LT(w.joints[k], 6);
        sum += w.weights[k];
      }
      ASSERT_NEAR(sum, 1, 1e-3);
      Vec3 v = p.mesh.vertices[i].position;
      // Only points above 1.5 m compete, so feet or hands further forward cannot win. If none
      // qualifies, front.y stays 0 and the height check below fails.
      if (v.y > 1.5f && v.z > front.z) front = v;
    }
  }
  EXPECT_GT(front.y, 1.55f);  // on her head, the nose leads
  EXPECT_LT(front.y, 1.68f);
  EXPECT_NEAR(front.x, 0, 0.03);
  // Her left hand hangs on her left (-X), weighted to her left arm.
  bool leftHand = false;
  // One vertex is enough. It must carry ArmL in its first slot with more than 0.9 of the weight,
  // so a change in the order of the slots would show here too.
  for (const ModelPart& p : m->parts)
    for (size_t i = 0; i < p.mesh.vertices.size(); ++i)
      if (p.mesh.vertices[i].position.y < 0.7f && p.mesh.vertices[i].position.x < -0.2f)
        leftHand = leftHand || (p.mesh.skin[i].joints[0] == 4 && p.mesh.skin[i].weights[0] > 0.9f);
  EXPECT_TRUE(leftHand);
}

TEST(ModelTest, EveryPropLoadsAtItsSize) {
  struct Case {
    const char* file;
    Vec3 size;  // metres, with the front on +Z
  } cases[] = {{"bed.glb", {1.28f, 1.24f, 2.0f}},        {"chest_body.glb", {1.1f, 0.6f, 0.65f}},
               {"chest_lid.glb", {1.11f, 0.15f, 0.65f}}, {"wardrobe.glb", {1.08f, 2.09f, 0.62f}},
               {"table.glb", {1.2f, 0.76f, 0.72f}},      {"chair.glb", {0.45f, 0.96f, 0.45f}},
               {"door_leaf.glb", {0.16f, 2.3f, 1.1f}},   {"door_frame.glb", {0.2f, 2.47f, 1.36f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string err;
    auto m = LoadModel(ModelsDir() + "/" + c.file, &err);
    ASSERT_TRUE(m) << err;
    EXPECT_TRUE(m->joints.empty());
    Vec3 size = m->boundsMax - m->boundsMin;
    EXPECT_NEAR(size.x, c.size.x, 0.05);
    EXPECT_NEAR(size.y, c.size.y, 0.05);
    EXPECT_NEAR(size.z, c.size.z, 0.05);
    EXPECT_NEAR(m->boundsMin.y, 0, 0.03);  // on the floor
    for (const ModelPart& p : m->parts) {
      // A negative index would mean a part without a material; each prop's parts must have one.
      ASSERT_GE(p.material, 0);
      for (uint32_t i : p.mesh.indices) ASSERT_LT(i, p.mesh.vertices.size());
    }
  }
}

TEST(ModelTest, MirroringKeepsTrianglesFacingOut) {
  for (const char* file : {"table.glb", "old_woman.glb"}) {
    SCOPED_TRACE(file);
    std::string err;
    auto m = LoadModel(ModelsDir() + "/" + file, &err);
    ASSERT_TRUE(m) << err;
    // A triangle winds towards the side its normals point to, as the engine's culling keeps.
    int out = 0, in = 0;
    // Mirroring an axis reverses the winding relative to the normals, so triangles have to be
    // turned round to match. The sign of the face's cross product against the sum of its corner
    // normals tells which way each one came out; a degenerate triangle gives 0 and counts as out.
    for (const ModelPart& p : m->parts)
      for (size_t i = 0; i + 2 < p.mesh.indices.size(); i += 3) {
        const Vertex& a = p.mesh.vertices[p.mesh.indices[i]];
        const Vertex& b = p.mesh.vertices[p.mesh.indices[i + 1]];
        const Vertex& c = p.mesh.vertices[p.mesh.indices[i + 2]];
        float d = Dot(Cross(b.position - a.position, c.position - a.position),
                      a.normal + b.normal + c.normal);
        (d >= 0 ? out : in)++;
      }
    EXPECT_GT(out, 500);
    // Integer division: 501 triangles facing out would allow at most 4 facing in.
    EXPECT_LT(in, out / 100);  // a few slivers at sharp creases at most
  }
}

TEST(ModelTest, DamagedFilesAreRefusedWithTheirReason) {
  std::string good = Triangle();
  std::string err;
  // The unedited triangle must parse first, or the refusals below would prove nothing about their
  // edits.
  ASSERT_TRUE(ParseModel(good, "tri.gltf", "", &err)) << err;

  std::string glb = ReadFile(ModelsDir() + "/chair.glb");
  ASSERT_GT(glb.size(), 100u);
  // Overwrites four bytes in a copy, leaving glb intact for the other cases. In the GLB layout
  // offset 4 is the version, 8 the total length and 12 the first chunk's length. The format is
  // little-endian while memcpy uses the host's order, so the cases expect a little-endian host.
  auto patched = [&](size_t at, uint32_t v) {
    std::string b = glb;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // The brackets balance, so this is well-formed JSON and its depth is what has to be refused.
  std::string deep = "{\"asset\":{\"version\":\"2.0\"},\"x\":" + std::string(200, '[') +
                     std::string(200, ']') + "}";
  // Where says is just the file name, the exact reason is left open. The numbers overshoot
  // plainly: three positions of 12 bytes from offset 32 end at 68 in a view of 36, and a view of
  // 600 bytes from 36 ends at 636 in a buffer of 44.
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "tri.gltf"},
      {"not glTF at all", "hello", "tri.gltf"},
      {"glb cut in its header", glb.substr(0, 14), "shorter than its header"},
      {"glb version 1", patched(4, 1), "version 1"},
      {"glb length beyond the file", patched(8, 1u << 30), "length beyond"},
      {"glb JSON chunk beyond the file", patched(12, 1u << 30), "JSON chunk beyond"},
      {"glb cut in its binary chunk", glb.substr(0, glb.size() / 2), "beyond the end"},
      {"nested 200 deep", deep, "nested deeper"},
      {"index beyond the vertices", Triangle([](auto& j) { j["accessors"][0]["count"] = 2; }),
       "index 2 beyond 2 vertices"},
      {"accessor beyond its view", Triangle([](auto& j) { j["accessors"][0]["byteOffset"] = 32; }),
       "beyond its buffer view"},
      {"view beyond its buffer", Triangle([](auto& j) { j["bufferViews"][1]["byteLength"] = 600; }),
       "tri.gltf"},
      {"missing accessor",
       Triangle([](auto& j) { j["meshes"][0]["primitives"][0]["indices"] = 9; }), "tri.gltf"},
      {"positions as bytes", Triangle([](auto& j) { j["accessors"][0]["componentType"] = 5121; }),
       "tri.gltf"},
      {"a node its own child", Triangle([](auto& j) { j["nodes"][0]["children"] = {0}; }),
       "tri.gltf"},
      {"two nodes in a cycle", Triangle([](auto& j) {
         j["nodes"][0]["children"] = {1};
         // Node 1 does not exist yet; assigning one past the end makes the json array grow.
         j["nodes"][1] = {{"name", "B"}, {"children", {0}}};
       }),
       "tri.gltf"},
      {"a skin joint that is no node", Triangle([](auto& j) {
         j["skins"] = {{{"joints", {7}}}};
         // The mesh's node has to use the skin, as a skinned model would; with a single node in
         // the file, joint 7 names nothing.
         j["nodes"][0]["skin"] = 0;
       }),
       "tri.gltf"},
      {"no triangles", Triangle([](auto& j) { j["meshes"][0]["primitives"][0]["mode"] = 1; }),
       "no triangles"},
      {"a buffer file outside its folder",
       Triangle([](auto& j) { j["buffers"][0]["uri"] = "../../../etc/passwd"; }), "tri.gltf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a message left by the previous one cannot satisfy the checks.
    std::string why;
    EXPECT_FALSE(ParseModel(c.bytes, "tri.gltf", "", &why));
    EXPECT_NE(why.find("tri.gltf"), std::string::npos) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  ModelLimits small;
  // An undamaged file is used here so that only the cap can refuse it. This relies on chair.glb
  // being larger than 1000 bytes.
  small.maxBytes = 1000;
  std::string why;
  EXPECT_FALSE(ParseModel(glb, "chair.glb", "", &why, small));
  EXPECT_NE(why.find("larger than the limit"), std::string::npos) << why;
}

TEST(ModelTest, AFileIsReadOnlyWhenItIsARegularFileUnderTheCap) {
  test::TempDir dir;
  std::string err;
  EXPECT_FALSE(LoadModel(dir.path() + "/none.glb", &err));
  EXPECT_NE(err.find(dir.path() + "/none.glb"), std::string::npos) << err;
  // The path exists and ends in .glb, so neither its presence nor its extension is enough to make
  // it loadable.
  std::filesystem::create_directory(dir.path() + "/folder.glb");
  EXPECT_FALSE(LoadModel(dir.path() + "/folder.glb", &err));
  EXPECT_NE(err.find("folder.glb"), std::string::npos) << err;
}

TEST(ModelTest, ADamagedPictureLeavesTheModelWithAnEmptyImage) {
  std::string err;
  auto m = ParseModel(
      Triangle([](auto& j) {
        // The PNG signature is whole and only what follows is junk, so the data passes for a PNG
        // until it is decoded.
        j["images"] = {{{"name", "skin.png"},
                        {"uri", "data:image/png;base64," + Base64("\x89PNG\r\n\x1a\nbroken")}}};
        j["textures"] = {{{"source", 0}}};
        j["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
        j["meshes"][0]["primitives"][0]["material"] = 0;
      }),
      "tri.gltf", "", &err);
  ASSERT_TRUE(m) << err;
  ASSERT_EQ(m->images.size(), 1u);
  EXPECT_EQ(m->images[0].bitmap.width, 0);
  EXPECT_EQ(m->images[0].name, "skin.png");
  EXPECT_FALSE(m->images[0].error.empty());
  // The failed image keeps its slot, so the index reached from material through texture to source
  // still points at the right entry.
  EXPECT_EQ(m->materials[0].image, 0);
}

// The bones bend the mesh: a joint's matrix is its bone's pose relative to the mesh's object
// times the inverse bind, so a rig at rest gives identities and a moved bone moves its joint.
class PoseSkinTest : public test::EngineTest {};

TEST_F(PoseSkinTest, JointsFollowTheBonesOfTheRig) {
  GameObject* her = Make("Her");
  her->transform.SetPosition({5, 0, 5});  // where she stands changes nothing in her own frame
  GameObject* body = Make("Body", her);
  body->transform.SetLocalPosition({0, 1, 0});
  GameObject* arm = Make("ArmR", body);
  arm->transform.SetLocalPosition({0.25f, 0.4f, 0});
  auto move = [](Vec3 t) { return Mat4::TRS(t, Quat{}, {1, 1, 1}); };
  std::vector<std::string> names = {"Body", "ArmR", "Tail"};
  // Each matrix undoes its bone's rest position in Her's frame: Body rests at y = 1, and ArmR at 1
  // + 0.4 = 1.4. Tail has no bone in the rig and gets the identity.
  std::vector<Mat4> inverseBind = {move({0, -1, 0}), move({-0.25f, -1.4f, 0}), Mat4{}};
  auto near = [](Vec3 a, Vec3 b) { return Distance(a, b) < 1e-4f; };
  // Hangs 0.7 straight below the shoulder at (0.25, 1.4, 0) and 0.05 in front of it.
  Vec3 hand{0.25f, 0.7f, 0.05f};

  std::vector<Mat4> rest = PoseSkin(*her, names, inverseBind);
  ASSERT_EQ(rest.size(), 3u);
  for (const Mat4& j : rest) EXPECT_TRUE(near(j.MulPoint(hand), hand));

  body->transform.SetLocalPosition({0, 2, 0});  // the body rises and takes the arm with it
  // Body's joint is now a move by 2 times a move by -1, which lifts the hand by 1. ArmR's own
  // local position is untouched, so its equal lift shows that parents are followed.
  std::vector<Mat4> up = PoseSkin(*her, names, inverseBind);
  EXPECT_TRUE(near(up[0].MulPoint(hand), hand + Vec3{0, 1, 0}));
  EXPECT_TRUE(near(up[1].MulPoint(hand), hand + Vec3{0, 1, 0}));
  EXPECT_TRUE(near(up[2].MulPoint(hand), hand));  // no bone of that name: at rest

  // The body goes back to rest first, so the arm's turn is the only change measured.
  body->transform.SetLocalPosition({0, 1, 0});
  arm->transform.SetLocalEulerAngles({0, 0, 90});  // the arm raised sideways about its shoulder
  Vec3 raised = PoseSkin(*her, names, inverseBind)[1].MulPoint(hand);
  // A quarter turn swings the 0.7 drop level with the shoulder, so y becomes 1.4 while the 0.05 in
  // front stays. Height and distance hold whichever side the arm swings to.
  EXPECT_NEAR(raised.y, 1.4f, 1e-4f);
  EXPECT_NEAR(Distance(raised, {0.25f, 1.4f, 0.05f}), 0.7f, 1e-4f);
}

}  // namespace
}  // namespace wh
