/*
 * Builds a small house level for tests of the player, the enemy, the door and the hiding places,
 * and measures how the enemy looks through the player's camera. BuildActorsLevel assembles the
 * parts under one root, wires the references between them and returns pointers into that scene.
 * LookAtHer measures the present moment; WorstViewOfHer repeats it while it runs the engine.
 */
#include "actors_level.h"

#include <algorithm>
#include <map>
#include <optional>

#include "gameplay/sound_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "support/physics_level.h"

namespace wh::test {

WH_COMPONENT(TutorialSpy) {
  t.Op("Rotate", &TutorialSpy::Rotate)
      .Op("DisableJoystick", &TutorialSpy::DisableJoystick)
      .Op("Next", &TutorialSpy::Next);
}

namespace {

// Position and yaw are world values, set after the object has its parent, so the parent's own
// placement does not shift them. MakeHidePlace relies on this.
GameObject* Point(Engine& e, GameObject* parent, const std::string& name, Vec3 pos, float yaw = 0) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform.SetPosition(pos);
  o->transform.SetRotation(Euler(0, yaw, 0));
  return o;
}

Animation* Overlay(Engine& e, GameObject* parent, const std::string& name,
                   std::vector<std::string> clips) {
  GameObject* o = e.CreateObject(name, parent);
  o->AddComponent<CanvasGroup>()->alpha = 0;
  auto* a = o->AddComponent<Animation>();
  for (auto& c : clips) a->AddClip(LoadClipFile(c));
  return a;
}

// The enter and exit points sit 1 above the given spots, while the enemy's point is used as given.
// The exit yaw is the enemy's turned half round: for the bed, enemyYaw 0 has the enemy face +z,
// towards the bed, and the player comes out at 180, facing away from it.
HidePlace* MakeHidePlace(Engine& e, GameObject* parent, const std::string& name, Vec3 at,
                         float enterYaw, Vec3 out, Vec3 enemyAt, float enemyYaw) {
  GameObject* o = Point(e, parent, name, at);
  auto* h = o->AddComponent<HidePlace>();
  h->enterPlace = Point(e, o, "Enter", at + Vec3{0, 1, 0}, enterYaw);
  h->outPlace = Point(e, o, "Out", out + Vec3{0, 1, 0}, enemyYaw + 180);
  h->enemyPosition = Point(e, o, "EnemyPosition", enemyAt, enemyYaw);
  h->clampCameraX = {-60, 60};
  h->clampCameraY = {-30, 20};
  return h;
}

}  // namespace

// Gives the distance from the eye to the nearest part of her, and the angle and distance to her
// face. Needs a level built with opts.enemy and an enemy prefab with a child at Body/Head/Face,
// since both are used unchecked.
EyeOnHer LookAtHer(const ActorsLevel& L) {
  Transform& eye = L.camera->Find("Eye")->transform;
  Vec3 at = eye.position();
  GameObject* her = L.enemy->gameObject();
  std::vector<MeshRenderer*> parts;
  her->GetComponentsInChildren<MeshRenderer>(parts);
  EyeOnHer r;
  r.clearance = 1e9f;
  for (MeshRenderer* m : parts) {
    if (m->mesh.ends_with(".glb")) {
      // A skinned model: its vertices where her bones have bent them now.
      static std::map<std::string, std::optional<Model>> models;
      auto it = models.find(m->mesh);
      if (it == models.end())
        it = models.emplace(m->mesh, LoadModel(DefaultAssetsDir() + "/models/" + m->mesh, nullptr))
                 .first;
      // An entry without a model stays in the cache as well, so a file that would not load is
      // tried once and then adds nothing to the clearance.
      if (!it->second) continue;
      const Model& model = *it->second;
      std::vector<std::string> names;
      std::vector<Mat4> inverseBind;
      // Names and inverse bind matrices are gathered in the order of model.joints, because the
      // joint numbers in the skin index the pose by that order.
      for (size_t j = 0; j < model.joints.size(); ++j) {
        names.push_back(model.nodes[static_cast<size_t>(model.joints[j])].name);
        Mat4 ib;
        std::copy(model.inverseBind[j].begin(), model.inverseBind[j].end(), ib.m);
        inverseBind.push_back(ib);
      }
      std::vector<Mat4> pose = PoseSkin(*m->gameObject(), names, inverseBind);
      // Only every third vertex is tested, which is quicker but can give a clearance slightly
      // larger than the true one.
      for (const ModelPart& p : model.parts)
        for (size_t i = 0; i < p.mesh.vertices.size(); i += 3) {
          // The bent vertex is the weighted sum of where up to four joints would put it: one joint
          // giving x = 1 at weight 0.75 and another x = 2 at 0.25 make x = 1.25.
          Vec3 v = p.mesh.vertices[i].position, bent{};
          for (int k = 0; k < 4 && i < p.mesh.skin.size(); ++k)
            bent += pose[p.mesh.skin[i].joints[k]].MulPoint(v) * p.mesh.skin[i].weights[k];
          r.clearance = std::min(r.clearance, Distance(m->transform().TransformPoint(bent), at));
        }
      continue;
    }
    // The primitives' bounds: spheres and boxes +-0.5, cylinders and capsules 2 tall.
    bool tall = m->mesh == "cylinder" || m->mesh == "capsule";
    Vec3 half{0.5f, tall ? 1.f : 0.5f, 0.5f};
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    // The three low bits of c choose a corner's signs: c = 5 is binary 101, so +x, -y, +z. The
    // world-aligned box around the corners may reach beyond a rotated part, which makes the
    // clearance smaller, not larger.
    for (int c = 0; c < 8; ++c) {
      Vec3 w = m->transform().TransformPoint(
          {c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z});
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // Per axis, the gap between the eye and the box: for x from 1 to 2, an eye at 0.4 gives
    // max(0.6, 0, -1.6) = 0.6 and one at 1.5 gives 0. An eye inside the box has clearance 0.
    Vec3 out{std::max({lo.x - at.x, 0.f, at.x - hi.x}), std::max({lo.y - at.y, 0.f, at.y - hi.y}),
             std::max({lo.z - at.z, 0.f, at.z - hi.z})};
    r.clearance = std::min(r.clearance, out.magnitude());
  }
  Vec3 face = her->Find("Body/Head/Face")->transform.position() - at;
  r.faceOffCentre = Angle(face, eye.forward());
  r.faceDistance = face.magnitude();
  return r;
}

// Each field keeps its own worst value, so the three may come from different frames. The state
// after the last frame is not measured.
EyeOnHer WorstViewOfHer(Engine& e, const ActorsLevel& L, float seconds) {
  EyeOnHer worst{1e9f, 0, 1e9f};
  // Counts 60 frames to the second and drops a fraction: 0.99 seconds is 59.4, so 59 frames. Zero
  // seconds runs none and returns the starting values.
  for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
    EyeOnHer v = LookAtHer(L);
    worst.clearance = std::min(worst.clearance, v.clearance);
    worst.faceOffCentre = std::max(worst.faceOffCentre, v.faceOffCentre);
    worst.faceDistance = std::min(worst.faceDistance, v.faceDistance);
    e.Frame();
  }
  return worst;
}

// `foot` is where the soles stand; the object's position is the middle of the capsule, half its
// present height above: a height of 1.8 puts it 0.9 up.
void ActorsLevel::PlacePlayer(Vec3 foot, float yaw) const {
  player->transform().SetPositionAndRotation(foot + Vec3{0, capsule->height / 2, 0},
                                             Euler(0, yaw, 0));
}

ActorsLevel BuildActorsLevel(Engine& e, LevelOptions opts) {
  PreferencesStore::Get().SetString("TutorialPlayed", "true");
  ActorsLevel L;
  L.root = e.CreateObject("House");
  // While the root is inactive its components do not wake, so the references below can be filled
  // in step by step without a component seeing half of them.
  L.root->SetActive(false);
  GameObject* root = L.root;

  L.registry = e.CreateObject("Registry", root)->AddComponent<GameController>();
  GameObject* sound = e.CreateObject("Sound", root);
  auto* sm = sound->AddComponent<SoundManager>();
  sm->ref_audio = sound->AddComponent<AudioSource>();
  sm->ButtonSound = AudioClip::Load("button_click");
  L.tutorial = e.CreateObject("Tutorial", root)->AddComponent<TutorialSpy>();
  L.interact = e.CreateObject("Interaction", root)->AddComponent<Interact>();

  // ---- the building ----
  GameObject* walls = e.CreateObject("Building", root);
  walls->AddComponent<NavMeshSettings>();
  PhysicsLevel b(e, walls);
  // Three rooms of side 6 in a row, with the walls between them at x = 6 and x = 12. The fixed
  // coordinates below depend on this.
  b.Rooms(3, 1, 6.f, 1.2f);
  // The last two numbers are the height of the top and the thickness; where they are equal, as in
  // both ledges, the block reaches down to the floor.
  b.Slab("Ledge", 0.2f, 1.8f, 0.2f, 1.8f, 2.9f, 2.9f);
  b.Slab("LowLedge", 0.2f, 1.8f, 4.2f, 5.8f, 1.0f, 1.0f);
  // The shelf's underside is 1.5 above the floor: room for a crouched player only.
  b.Slab("Shelf", 4.2f, 5.8f, 0.2f, 1.8f, ActorsLevel::kShelfBottom + 0.3f, 0.3f);

  // The door between rooms B and C: a leaf turning about its hinge at (12, 0, 2), one side
  // collider facing each room.
  GameObject* hinge = Point(e, root, "Door", {12, 0, 2});
  hinge->AddComponent<NavMeshModifier>();  // the enemy walks through the doorway, opening it
  auto* leaf = hinge->AddComponent<Door>();
  auto* doorAnim = hinge->AddComponent<Animation>();
  for (const char* c : {"DoorOpenA", "DoorOpenB", "DoorCloseA", "DoorCloseB", "DoorRattle"})
    doorAnim->AddClip(LoadClipFile(c));
  leaf->animationDoor = doorAnim;
  leaf->openNameA = "DoorOpenA";
  leaf->openNameB = "DoorOpenB";
  leaf->closeNameA = "DoorCloseA";
  leaf->closeNameB = "DoorCloseB";
  leaf->tryOpenName = "DoorRattle";
  leaf->openSound = AudioClip::Load("door_open");
  leaf->closeSound = AudioClip::Load("door_close");
  leaf->tryOpenSound = AudioClip::Load("door_rattle");
  leaf->unlockSound = AudioClip::Load("unlock");
  PhysicsLevel sides(e, hinge);
  // SideA spans x 11.90 to 11.96 and SideB 12.04 to 12.10, so they do not overlap. As children of
  // the hinge both swing with the door.
  GameObject* a = sides.Box("SideA", {11.93f, 1.2f, 2.6f}, {0.06f, 2.3f, 1.1f}, kDoorsLayer);
  GameObject* bSide = sides.Box("SideB", {12.07f, 1.2f, 2.6f}, {0.06f, 2.3f, 1.1f}, kDoorsLayer);
  L.doorSideA = a->AddComponent<DoorSiders>();
  L.doorSideA->doorSideID = 0;
  L.doorSideA->genDoor = leaf;
  L.doorSideB = bSide->AddComponent<DoorSiders>();
  L.doorSideB->doorSideID = 1;
  L.doorSideB->genDoor = leaf;
  L.door = leaf;

  // ---- hiding places ----
  L.bed = MakeHidePlace(e, root, "Bed", {15, 0, 5}, 180, {15, 0, 3.5f}, {15, 0, 4}, 0);
  L.bed->hidePlaceType = HidePlace::HidePlaceType::bed;
  L.bed->enemyAnimationState = 1;
  L.bed->cameraAnimationName = "CamBedKill";
  L.bed->hideSound = AudioClip::Load("hide_rustle");
  L.chest = MakeHidePlace(e, root, "Chest", {3, 0, 5.2f}, 180, {3, 0, 3.8f}, {3, 0, 4.2f}, 0);
  L.chest->hidePlaceType = HidePlace::HidePlaceType::chest;
  GameObject* lid = e.CreateObject("Lid", L.chest->gameObject());
  lid->transform.SetLocalPosition({0, 0.8f, 0.3f});
  L.chestAnimation = L.chest->gameObject()->AddComponent<Animation>();
  L.chestAnimation->AddClip(LoadClipFile("ChestHide"));
  L.chestAnimation->AddClip(LoadClipFile("ChestOpen"));
  L.chest->hidePlaceAnimation = L.chestAnimation;
  L.chest->hidePlaceHideAnimationName = "ChestHide";
  L.chest->hidePlaceUnhideAnimationName = "ChestOpen";

  // ---- way points and spawn points ----
  const Vec3 points[] = {{9, 0, 5}, {9, 0, 1}, {3, 0, 3}, {15, 0, 2}, {10.5f, 0, 4.5f}};
  // Capped by the five points listed: a request for 7 gives 5, and 0 gives none. The enemy's route
  // is copied from this list, so it has to be filled first.
  for (int i = 0; i < opts.wayPoints && i < 5; ++i)
    L.wayPoints.push_back(Point(e, root, "WP" + std::to_string(i), points[i]));
  L.playerSpawn = Point(e, root, "PlayerSpawn", {3, 1, 1}, 0);
  L.enemySpawn = Point(e, root, "EnemySpawn", {9, 0, 3}, 180);

  // ---- the interface the player and the gameplay controller drive ----
  GameObject* hud = e.CreateObject("HUD", root);
  auto image = [&](const char* name) { return e.CreateObject(name, hud)->AddComponent<Image>(); };
  L.imageStand = image("Stand");
  L.imageCrouch = image("Crouch");
  L.imageExit = image("Unhide");
  L.torchOn = e.CreateObject("TorchOn", hud);
  L.torchOn->AddComponent<Button>();
  L.torchOff = e.CreateObject("TorchOff", hud);
  L.torchOffButton = L.torchOff->AddComponent<Button>();
  L.torchOff->SetActive(false);
  GameObject* torchOn2 = e.CreateObject("TorchOn2", hud);
  GameObject* torchOff2 = e.CreateObject("TorchOff2", hud);
  torchOff2->SetActive(false);
  L.fadeScreen = Overlay(e, hud, "Fade", {"FadeIn", "FadeOut", "Fade"});
  L.bloodScreen = Overlay(e, hud, "Blood", {"BloodFade", "BloodPulsing"});
  Animation* days = Overlay(e, hud, "Days", {"LifesCount"});
  e.CreateObject("Count", days->gameObject())->AddComponent<Text>();
  days->gameObject()->SetActive(false);
  auto* daysText = e.CreateObject("DaysText", hud)->AddComponent<Text>();
  auto* canvasGroup = hud->AddComponent<CanvasGroup>();

  // The gameplay controller is switched off: the tests drive it, not its start-up decision.
  GameObject* gameObj = e.CreateObject("Game", root);
  L.game = gameObj->AddComponent<GameControll>();
  L.game->SetEnabled(false);
  L.game->lifeCount = 3;
  L.game->daysText = daysText;
  L.game->fadeScreen = L.fadeScreen;
  L.game->bloodScreen = L.bloodScreen;
  L.game->lifesCountScreen = days;
  L.game->bloodPulsingAnimName = "BloodPulsing";
  L.game->bloodFadeAnimName = "BloodFade";
  L.game->fadeOutAnimName = "FadeOut";
  L.game->fadeInAnimName = "FadeIn";
  L.game->torchEnable = L.torchOn;
  L.game->torchEnable2 = torchOn2;
  L.game->torchDisable = L.torchOff;
  L.game->torchDisable2 = torchOff2;
  L.torchLight = e.CreateObject("TorchLight", root);
  L.game->torchLight = L.torchLight;
  L.game->canvasToDisable = canvasGroup;
  L.game->playerSpawnPoint = L.playerSpawn;
  L.game->enemySpawnPoint = L.enemySpawn;

  // ---- the player ----
  GameObject* p = e.scenes().InstantiatePrefab("Player", root);
  L.player = p->GetComponent<PlayerController>();
  L.capsule = p->GetComponent<CharacterController>();
  L.camera = p->Find("Camera");
  L.cameraAnimation = p->GetComponent<Animation>();
  L.player->gameControll = L.game;
  L.player->imageStand = L.imageStand;
  L.player->imageCrouch = L.imageCrouch;
  L.player->imageExitHidePlace = L.imageExit;
  L.game->player = L.player;
  L.game->inventory = p->GetComponent<Inventory>();
  L.PlacePlayer({3, 0, 1});

  if (opts.enemy) {
    GameObject* en = e.scenes().InstantiatePrefab("Enemy", root);
    L.enemy = en->GetComponent<Enemy>();
    L.agent = en->GetComponent<NavMeshAgent>();
    L.animator = en->GetComponent<Animator>();
    L.enemy->player = L.player;
    for (GameObject* w : L.wayPoints) L.enemy->wayPoints.emplace_back(w);
    en->transform.SetPositionAndRotation(L.enemySpawn->transform.position(),
                                         L.enemySpawn->transform.rotation());
    L.game->enemy = L.enemy;
  } else {
    // Only the reference the player reads: an enemy that never wakes and never sees.
    GameObject* dormant = e.CreateObject("Enemy", root);
    dormant->tag = "Enemy";
    dormant->SetActive(false);
    // L.enemy, L.agent and L.animator are not assigned on this branch, so a test that reads them
    // needs opts.enemy.
    L.game->enemy = dormant->AddComponent<Enemy>();
  }

  // Wakes the level in one step, now that its parts point at each other; objects switched off
  // singly above, such as TorchOff, stay off.
  root->SetActive(true);
  // The gameplay controller registers in its Start, which the tests leave out.
  L.registry->ref_GameControll = L.game;
  return L;
}

}  // namespace wh::test
