#include "app/player_bot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "actors/trigger_events.h"
#include "gameplay/cutscene_callback.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/hint_manager.h"
#include "gameplay/tutorial_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/input/virtual_button.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"
#include "save/object_save_id.h"
#include "world/cage_mover.h"
#include "world/door.h"
#include "world/door_siders.h"
#include "world/interact.h"
#include "world/inventory.h"
#include "world/inventory_panel.h"
#include "world/item.h"
#include "world/lock.h"
#include "world/puzzle.h"
#include "world/puzzle_block.h"

namespace wh {
namespace {

constexpr float kReach = 1.2f;       // how near (across the floor) it walks to use a thing
constexpr float kPressPause = 0.6f;  // seconds between presses: clips and doors take time
constexpr float kTurnSpeed = 320;    // degrees per second, about a brisk mouse
// What the bot makes out of her: in view this far in the dark house, inside this half angle of
// the camera; her footsteps this far, or this far through a wall or door.
constexpr float kSightRange = 16;
constexpr float kViewHalfAngle = 45;
constexpr float kHearRange = 10;
constexpr float kHearThrough = 5;
constexpr double kMemory = 4;  // seconds that what it saw or heard of her holds
// How fast she walks and it runs, about (metres per second): what a player learns in a minute.
constexpr float kHerSpeed = 1.6f;
constexpr float kOurSpeed = 3.0f;

float Flat(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Where a box collider's middle is in the world, else the object's position.
Vec3 MiddleOf(GameObject* o) {
  if (auto* b = o->GetComponent<BoxCollider>()) return o->transform.TransformPoint(b->center);
  return o->transform.position();
}

bool SegmentsCross(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  auto cross = [](float ux, float uz, float vx, float vz) { return ux * vz - uz * vx; };
  float rx = b.x - a.x, rz = b.z - a.z, sx = d.x - c.x, sz = d.z - c.z;
  float den = cross(rx, rz, sx, sz);
  if (std::fabs(den) < 1e-6f) return false;
  float t = cross(c.x - a.x, c.z - a.z, sx, sz) / den;
  float u = cross(c.x - a.x, c.z - a.z, rx, rz) / den;
  return t >= 0 && t <= 1 && u >= -0.05f && u <= 1.05f;
}

float PathLength(const std::vector<Vec3>& c) {
  float len = 0;
  for (size_t i = 1; i < c.size(); ++i) len += Distance(c[i - 1], c[i]);
  return len;
}

// How near a path comes to `her` (across the floor, on her floor), leaving out its first `skip`
// metres and anything beyond `upTo`.
float Clearance(const std::vector<Vec3>& c, Vec3 her, float skip, float upTo) {
  float best = 1e9f, walked = 0;
  for (size_t i = 1; i < c.size() && walked < upTo; ++i) {
    Vec3 a = c[i - 1], b = c[i];
    float len = Distance(a, b);
    for (float t = 0; t <= len; t += 0.4f) {
      float at = walked + t;
      if (at < skip) continue;
      if (at > upTo) break;
      Vec3 q = a + (b - a) * (len > 1e-4f ? t / len : 0);
      if (std::fabs(q.y - her.y) < 1.6f) best = std::min(best, Flat(q, her));
    }
    walked += len;
  }
  return best;
}

bool Related(GameObject* a, GameObject* b) {
  for (GameObject* p = a; p; p = p->parent())
    if (p == b) return true;
  for (GameObject* p = b; p; p = p->parent())
    if (p == a) return true;
  return false;
}

// Moves that put a sliding-block board in order: each names the slot whose block slides into the
// empty one. `at[slot]` is the block in the slot (-1: empty); block i belongs in slot i.
std::vector<int> SolveBoard(const std::vector<int>& at, const std::vector<std::vector<int>>& next) {
  std::string start(at.size(), 0);
  for (size_t s = 0; s < at.size(); ++s) start[s] = static_cast<char>(at[s] + 1);
  std::string goal = start;
  int blocks = static_cast<int>(at.size()) - 1;
  for (int s = 0; s < static_cast<int>(at.size()); ++s)
    goal[s] = static_cast<char>(s < blocks ? s + 1 : 0);
  std::unordered_map<std::string, std::pair<std::string, int>> from;  // state: previous, slot moved
  std::deque<std::string> todo{start};
  from[start] = {"", -1};
  while (!todo.empty()) {
    std::string cur = todo.front();
    todo.pop_front();
    if (cur == goal) {
      std::vector<int> moves;
      for (std::string s = cur; from[s].second >= 0; s = from[s].first)
        moves.push_back(from[s].second);
      std::reverse(moves.begin(), moves.end());
      return moves;
    }
    int empty = static_cast<int>(cur.find(char(0)));
    for (int n : next[empty]) {
      std::string nxt = cur;
      std::swap(nxt[empty], nxt[n]);
      if (from.emplace(nxt, std::make_pair(cur, n)).second) todo.push_back(nxt);
    }
  }
  return {};
}

}  // namespace

struct PlayerBot::Action {
  enum Kind { None, Walk, Press, Look, Drop, Unhide } kind = None;
  GameObject* target = nullptr;
  Vec3 to;
  float stop = 0.3f;
  int hold = -2;  // -2 whatever is held, -1 an empty hand, else the item id to hold
  std::string why;
};

struct PlayerBot::Plan {
  enum class Goal { Drop, Take, Unlock, Look, Open, Enter };
  struct Task {
    int number;
    Goal goal;
    Ref<GameObject> obj;
    bool flag = false;  // done by the bot's own doing (looked at, dropped)
    bool logged = false;
  };
  Ref<PlayerController> player;
  Ref<Inventory> inventory;
  Ref<Interact> interact;
  Ref<Enemy> enemy;
  Ref<GameControll> game;
  Ref<HintManager> hints;
  std::vector<Task> tasks;
  std::vector<Vec3> path;
  Vec3 pathTo{1e9f, 0, 0};
  double pathAt = -10, pressAt = -10, stuckAt = 0, hiddenAt = 0, unhidAt = -100;
  Vec3 stuckFrom;
  int stuck = 0;
  double wiggleUntil = -1;
  float wiggle = 1;
  int lives = -1;
  bool wasLocked = false;
  std::vector<int> boardMoves;
  std::string lastWhy;
  // The scene's things, read once (an object used up leaves an empty handle).
  std::vector<Ref<Door>> doors;
  std::vector<Ref<Lock>> locks;
  std::vector<Ref<Item>> items;
  std::vector<Ref<HidePlace>> hides;
  std::vector<Ref<Puzzle>> puzzles;
  std::vector<Ref<GameObject>> wayPoints;
  // What it is doing, kept between the moments it thinks again.
  Action current;
  Ref<GameObject> currentTarget;
  double thoughtAt = -10;
  // What it knows of her, as a player would: where she was when last seen or heard.
  Vec3 herAt;
  double herAt_ = -100;  // when
  bool cue = false;      // the screen's danger cue: she sees or chases the player
  double cueOnSince = -100;
  double avoidUntil = -100;
  double crouchAt = -10;
  Vec3 detour;
  bool detouring = false;
  // Hiding: when it got in, whether she could see it get in, since when the cue is off, the
  // place it last left (not the first to go back to).
  bool hidden = false, seenGettingIn = false, leaving = false;
  Ref<HidePlace> noHide;  // not that one until then: she saw it get in there
  double noHideUntil = -10;
  double cueOffSince = -1;
  Ref<HidePlace> lastHide;
  // Where it goes to keep away from her, chosen when.
  Vec3 refuge;
  Ref<HidePlace> refugeHide;
  std::string refugeName;
  double refugeAt = -10;
  double detourAt = -10;
  int panelWaits = 0;
};

PlayerBot::PlayerBot(Engine& e) : engine_(e) {}
PlayerBot::~PlayerBot() = default;

void PlayerBot::Say(const std::string& what) {
  Log::Info("bot: " + what);
}

// Reads the scene: the player, her, and the story's tasks with the object each is about.
void PlayerBot::Begin() {
  plan_ = std::make_unique<Plan>();
  Plan& p = *plan_;
  p.game = engine_.FindObjectOfType<GameControll>();
  if (!p.game) return;
  p.player = p.game->player;
  p.inventory = p.game->inventory;
  p.enemy = p.game->enemy;
  p.interact = engine_.FindObjectOfType<Interact>();
  p.hints = engine_.FindObjectOfType<HintManager>();
  if (!p.player || !p.inventory || !p.interact) return;
  auto collectable = [&](int saveId) -> GameObject* {
    for (Item* it : engine_.FindObjectsOfType<Item>(true))
      if (auto* s = it->gameObject()->GetComponent<ObjectSaveID>();
          s && it->adInInventory && s->objectID == saveId)
        return it->gameObject();
    return nullptr;
  };
  auto saved = [&](int saveId, auto* kind) -> GameObject* {
    using K = std::remove_pointer_t<decltype(kind)>;
    for (K* k : engine_.FindObjectsOfType<K>(true))
      if (auto* s = k->gameObject()->template GetComponent<ObjectSaveID>();
          s && s->objectID == saveId)
        return k->gameObject();
    return nullptr;
  };
  GameObject* plate = nullptr;
  for (Item* it : engine_.FindObjectsOfType<Item>(true))
    if (it->itemName == "TutorialPlate") plate = it->gameObject();
  GameObject *escape = nullptr, *zone = nullptr;
  for (TriggerEvents* t : engine_.FindObjectsOfType<TriggerEvents>(true))
    if (t->isWinTrigger) escape = t->gameObject();
  // The story's other zone: a trigger that is not the escape (the wife's, in the loft).
  for (Collider* c : engine_.FindObjectsOfType<Collider>(true))
    if (c->isTrigger && c->gameObject() != escape && !c->gameObject()->GetComponent<Item>() &&
        c->gameObject()->tag != "Enemy" && c->gameObject()->tag != "Player")
      zone = c->gameObject();
  using G = Plan::Goal;
  auto add = [&](int n, G g, GameObject* o) {
    if (o) p.tasks.push_back({n, g, o});
  };
  add(0, G::Drop, plate);
  add(1, G::Take, collectable(8));
  add(2, G::Take, collectable(0));
  add(3, G::Unlock, saved(3, static_cast<Door*>(nullptr)));
  add(4, G::Take, collectable(5));
  add(5, G::Look, saved(301, static_cast<Lock*>(nullptr)));
  add(6, G::Take, collectable(1));
  add(7, G::Take, collectable(6));
  add(8, G::Take, collectable(2));
  add(9, G::Enter, zone);
  add(10, G::Take, collectable(3));
  add(11, G::Look, saved(302, static_cast<Lock*>(nullptr)));
  add(12, G::Open, saved(302, static_cast<Lock*>(nullptr)));
  add(13, G::Take, collectable(7));
  add(14, G::Take, collectable(4));
  add(15, G::Enter, escape);
  // Back in a continued game: what it did before is not done again.
  for (auto& t : p.tasks)
    if (std::find(done_.begin(), done_.end(), t.number) != done_.end()) t.logged = true;
  p.lives = p.game->lifeCount;
  for (Door* d : engine_.FindObjectsOfType<Door>(true)) p.doors.emplace_back(d);
  for (Lock* l : engine_.FindObjectsOfType<Lock>(true)) p.locks.emplace_back(l);
  for (Item* it : engine_.FindObjectsOfType<Item>(true)) p.items.emplace_back(it);
  for (HidePlace* h : engine_.FindObjectsOfType<HidePlace>(true)) p.hides.emplace_back(h);
  for (Puzzle* z : engine_.FindObjectsOfType<Puzzle>(true)) p.puzzles.emplace_back(z);
  if (p.enemy)
    for (size_t i = 1; i < p.enemy->wayPoints.size(); ++i)
      p.wayPoints.push_back(p.enemy->wayPoints[i]);
  Say(fmt::format("{} tasks planned", p.tasks.size()));
}

// A clear line between two points: no wall, floor, door or furniture (she and the player's own
// capsule are not in the way).
bool PlayerBot::ClearLine(Vec3 a, Vec3 b) const {
  Vec3 d = b - a;
  float len = d.magnitude();
  if (len < 1e-3f) return true;
  LayerMask walls{LayerMask::DefaultRaycastLayers().value &
                  ~LayerMask::Of(plan_->player->gameObject()->layer).value};
  RaycastHit hit;
  return !Physics::Raycast(a, d / len, hit, len - 0.3f, walls, QueryTriggers::Ignore);
}

Vec3 PlayerBot::HerEye() const {
  return plan_->herAt + Vec3{0, 1.6f, 0};
}

Vec3 PlayerBot::BodyOf() const {
  return plan_->player->transform().position();
}

// Somewhere away from her: a hiding place she cannot see it get into, else the place it reaches
// well before her by a way that does not pass her. False when there is nowhere to go.
bool PlayerBot::Evade(Vec3 feet, const char* why) {
  Plan& p = *plan_;
  double now = engine_.time();
  Vec3 her = p.herAt;
  bool fresh = now - p.herAt_ < 0.5;
  if (now - p.refugeAt > 0.5 || Flat(feet, p.refuge) < 0.6f) {
    p.refugeAt = now;
    p.refugeHide.reset();
    // The one it is on its way to stays unless another is clearly better: turning back and
    // forth between two is how it gets caught between them.
    std::string going = Flat(feet, p.refuge) < 0.6f ? "" : p.refugeName;
    p.refugeName.clear();
    float bestScore = -1e9f;
    std::vector<Vec3> ours, hers;
    bool herLineClear = fresh && ClearLine(HerEye(), BodyOf());
    // Strictly first: well before her, by a way that keeps off her. Then, with nowhere like
    // that, anywhere it gets to before her, the nearest hiding place last. Seen and cornered,
    // anything that does not lead into her arms: a hiding place near, or the way she is not.
    int pass = 0;
    auto consider = [&](Vec3 q, HidePlace* h, const std::string& name) {
      if (h && h == p.noHide.get() && now < p.noHideUntil) return;
      float flat = Flat(feet, q);
      if (!h && flat < 2) return;
      if (!NavMesh::CalculatePath(feet, q, ours)) return;
      if (DoorOnWay(feet, q, nullptr, true)) return;
      float us = PathLength(ours);
      float herWay = NavMesh::CalculatePath(her, q, hers) ? PathLength(hers) : 60.f;
      float margin = herWay / kHerSpeed - us / kOurSpeed;
      float score;
      if (pass == 2) {
        if (Clearance(ours, her, 0.8f, 5) < 1.3f || (h && us > 4)) return;
        score = h ? 50 - us : herWay - us;
      } else if (Clearance(ours, her, 1.5f, 1e9f) < (pass == 0 ? 3.f : 1.8f)) {
        return;  // not by her: the way keeps its distance after the first steps
      } else if (pass == 1) {
        if (h ? us > 5 || (p.cue && ClearLine(HerEye(), q + Vec3{0, 1, 0})) : margin < -0.5f)
          return;
        score = h ? -us : margin + 0.1f * herWay;
      } else if (h) {
        // Into hiding only where she will not see it get in, and before she is there.
        if (us > 7 || margin < 3 || (h == p.lastHide.get() && now - p.unhidAt < 8)) return;
        if (p.cue && (!fresh || herLineClear)) return;
        if (ClearLine(HerEye(), q + Vec3{0, 1, 0}) && herWay < 10) return;
        score = 100 - us;
      } else {
        if (margin < 0.5f) return;
        score = std::min(margin, 8.f) + 0.15f * herWay;
      }
      if (name == going) score += 2.5f;
      if (score > bestScore) {
        bestScore = score;
        p.refuge = q;
        p.refugeHide = h;
        p.refugeName = name;
      }
    };
    auto all = [&] {
      for (GameObject* w : p.wayPoints)
        if (w) consider(w->transform.position(), nullptr, w->Path());
      for (HidePlace* h : p.hides)
        if (h && h->outPlace && h->gameObject()->activeInHierarchy())
          consider(h->outPlace->transform.position() - Vec3{0, 1, 0}, h, h->gameObject()->Path());
    };
    for (; pass < (p.cue ? 3 : 2) && p.refugeName.empty(); ++pass) all();
    if (p.refugeName.empty()) p.refugeAt = now - 0.3;  // nothing: think again soon
  }
  if (p.refugeName.empty()) return false;
  if (HidePlace* h = p.refugeHide.get()) {
    Steer({Action::Press, h->gameObject(), p.refuge, 1.0f, -2,
           std::string(why) + ": hides in " + p.refugeName});
  } else {
    Steer({Action::Walk, nullptr, p.refuge, 0.5f, -2,
           std::string(why) + ": goes to " + p.refugeName});
  }
  return true;
}

// What a player knows of her. Her place only while she is in view (inside the camera's cone,
// near enough to make out in the dark, nothing in between) or heard (her footsteps: near, or
// nearer through a wall); and the danger cue every player gets (the screen's red edges and the
// heartbeat while she sees or chases the player). Nothing else of her is read.
void PlayerBot::Sense() {
  Plan& p = *plan_;
  Enemy* e = p.enemy.get();
  if (!e || !e->gameObject()->activeInHierarchy()) {
    p.cue = false;
    return;
  }
  double now = engine_.time();
  Vec3 eye = p.player->cameraTransform->transform.position();
  Vec3 feet = e->transform().position();
  Vec3 body = feet + Vec3{0, 1.2f, 0};
  Vec3 d = body - eye;
  float dist = d.magnitude();
  bool clear = dist < kHearThrough || ClearLine(eye, body);
  bool seen = dist < kSightRange &&
              Angle(d, p.player->cameraTransform->transform.forward()) < kViewHalfAngle &&
              (dist < 1 || ClearLine(eye, body));
  bool heard = e->magnit > 0.1f && (dist < kHearThrough || (dist < kHearRange && clear));
  if (seen || heard) {
    p.herAt = feet;
    p.herAt_ = now;
  }
  bool cue = e->seePlayer || e->chasePlayer;
  if (!p.cue && cue) p.cueOnSince = now;
  p.cue = cue;
}

// The first closed door (or, with `shutOnly`, the first one it cannot open: locked or held by a
// lock) that the way from `from` to `to` crosses.
Door* PlayerBot::DoorOnWay(Vec3 from, Vec3 to, Door* except, bool shutOnly) {
  Plan& p = *plan_;
  std::vector<Vec3> c;
  if (!NavMesh::CalculatePath(from, to, c)) return nullptr;
  c.insert(c.begin(), from);
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    Door* first = nullptr;
    float firstT = 1e9f;
    for (Door* d : p.doors) {
      if (!d || d->state != 0 || d == except) continue;
      if (shutOnly && !d->locked &&
          std::none_of(p.locks.begin(), p.locks.end(),
                       [&](const Ref<Lock>& l) { return l && l->door.get() == d && !l->isOpen; }))
        continue;
      GameObject* frame = d->gameObject()->parent();
      if (!frame) continue;
      DoorSiders* side = nullptr;
      for (const auto& ch : d->gameObject()->children())
        if (auto* s = ch->GetComponent<DoorSiders>()) side = s;
      if (!side) continue;
      float w = 2 * side->gameObject()->transform.localPosition().z;
      Vec3 a = frame->transform.position(), b = a + frame->transform.forward() * w;
      if (std::fabs(c[i].y - a.y) > 1.5f && std::fabs(c[i + 1].y - a.y) > 1.5f) continue;
      if (SegmentsCross(c[i], c[i + 1], a, b)) {
        float t = Flat(c[i], a);
        if (t < firstT) first = d, firstT = t;
      }
    }
    if (first) return first;
  }
  return nullptr;
}

// Crouches or stands through the "Crouch" button, held or pressed as the player's setting has it.
void PlayerBot::SetCrouch(bool want) {
  Plan& p = *plan_;
  PlayerController& pc = *p.player;
  Input& in = engine_.service<Input>();
  double now = engine_.time();
  if (pc.holdToCrouch) {
    if (want != in.GetButton("Crouch")) {
      if (want)
        in.SetButtonDown("Crouch");
      else
        in.SetButtonUp("Crouch");
    }
    return;
  }
  if (want != pc.crouch && now - p.crouchAt > 0.5) {
    in.SetButtonDown("Crouch");
    p.crouchAt = now;
  } else if (in.GetButton("Crouch")) {
    in.SetButtonUp("Crouch");
  }
}

// Presses the button at `path` when it is there, shown and can be pressed, once per button.
bool PlayerBot::PressButton(const std::string& path) {
  GameObject* o = engine_.Find(path);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  if (!b || !b->isActiveAndEnabled() || !b->IsInteractable()) return false;
  for (const Ref<GameObject>& r : pressed_)
    if (r.get() == o) return false;
  pressed_.emplace_back(o);
  Say("presses " + path);
  b->Press();
  return true;
}

// The way in, as a new player takes it: the consent screen (both ticks, then accept), the main
// menu's New game (or Continue), the look as it is, the Normal difficulty.
void PlayerBot::Menu() {
  double now = clock_;
  if (now - menuAt_ < 0.5) return;  // a moment between presses, as a hand
  GameObject* accept = engine_.Find("UI/Consent/Frame/Accept");
  Button* acceptB = accept ? accept->GetComponent<Button>() : nullptr;
  bool pressed = false;
  if (acceptB && accept->activeInHierarchy() && !acceptB->interactable)
    pressed = PressButton("UI/Consent/Frame/Agree");
  if (!pressed) pressed = PressButton("UI/Consent/Frame/Accept");
  // One of the two, once: the menu's other button stays there while the game loads.
  auto pressedHere = [&](const char* path) {
    GameObject* o = engine_.Find(path);
    return o && std::any_of(pressed_.begin(), pressed_.end(),
                            [&](const Ref<GameObject>& r) { return r.get() == o; });
  };
  bool chosen =
      pressedHere("UI/MainMenu/Panel/Continue") || pressedHere("UI/MainMenu/Panel/NewGame");
  if (!pressed && !chosen && continueSaved) pressed = PressButton("UI/MainMenu/Panel/Continue");
  if (!pressed && !chosen) pressed = PressButton("UI/MainMenu/Panel/NewGame");
  if (!pressed) pressed = PressButton("UI/Selection/Bottom/Play");
  if (!pressed) pressed = PressButton("UI/Difficulty/Frame/Normal");
  if (pressed) menuAt_ = now;
}

void PlayerBot::Release() {
  Input& in = engine_.service<Input>();
  for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) in.SetAxis(a, 0);
}

// Turns the view towards `point`; true once the prompt's ray lies on it (the caller checks what).
bool PlayerBot::Aim(Vec3 point) {
  Plan& p = *plan_;
  Input& in = engine_.service<Input>();
  float dt = std::max(engine_.deltaTime(), 1e-3f);
  float sens = std::max(p.player->mouseSensetivity, 1.f);
  Vec3 eye = p.interact->gameObject()->transform.position();
  Vec3 d = point - eye;
  float wantYaw = std::atan2(d.x, d.z) * kRad2Deg;
  float wantPitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * kRad2Deg;  // positive: down
  float yaw = p.player->transform().eulerAngles().y;
  float pitch = p.player->cameraTransform->transform.localEulerAngles().x;
  if (pitch > 180) pitch -= 360;
  float ey = DeltaAngle(yaw, wantYaw), ep = wantPitch - pitch;
  float maxStep = kTurnSpeed * dt;
  in.SetAxis("Mouse X", std::clamp(ey, -maxStep, maxStep) / (sens * dt));
  in.SetAxis("Mouse Y", -std::clamp(ep, -maxStep, maxStep) / (sens * dt));
  return std::fabs(ey) < 3 && std::fabs(ep) < 3;
}

// Follows the navigation mesh to `to`; true when within `stop` of it.
bool PlayerBot::Walk(Vec3 to, float stop) {
  Plan& p = *plan_;
  Input& in = engine_.service<Input>();
  double now = engine_.time();
  Vec3 feet = p.player->transform().position() - Vec3{0, 1, 0};
  if (Flat(feet, to) < stop && std::fabs(feet.y - to.y) < 1.2f) {
    in.SetAxis("Vertical", 0);
    in.SetAxis("Horizontal", 0);
    return true;
  }
  if (Distance(to, p.pathTo) > 0.2f) p.detouring = false;
  if (Distance(to, p.pathTo) > 0.2f || now - p.pathAt > 1.0 || p.path.empty()) {
    std::vector<Vec3> corners;
    if (NavMesh::CalculatePath(feet, to, corners) && corners.size() > 1)
      p.path.assign(corners.begin() + 1, corners.end());
    else
      p.path = {to};
    p.pathTo = to;
    p.pathAt = now;
  }
  while (p.path.size() > 1 && Flat(feet, p.path.front()) < 0.35f) p.path.erase(p.path.begin());
  // An open leaf stands out of its frame where the navigation mesh knows nothing of it: round
  // its free edge, through the middle of the gap it leaves.
  if (p.detouring && (Flat(feet, p.detour) < 0.3f || now - p.detourAt > 3)) p.detouring = false;
  if (!p.detouring) {
    for (Door* d : p.doors) {
      if (!d || d->state == 0) continue;
      Transform& leaf = d->gameObject()->transform;
      Vec3 hinge = leaf.position();
      if (Flat(hinge, feet) > 3 || std::fabs(hinge.y - feet.y) > 1.5f) continue;
      float w = 1.2f;
      for (const auto& ch : d->gameObject()->children())
        if (ch->GetComponent<DoorSiders>()) w = 2 * ch->transform.localPosition().z;
      Vec3 along = leaf.forward();
      Vec3 tip = hinge + along * w;
      if (!SegmentsCross(feet, p.path.front(), hinge, tip)) continue;
      NavMeshHit h;
      Vec3 gap = tip + along * 0.45f;
      p.detour = NavMesh::SamplePosition(gap, h, 0.5f) ? h.position : gap;
      p.detouring = true;
      p.detourAt = now;
      break;
    }
  }
  Vec3 next = p.detouring ? p.detour : p.path.front();
  Vec3 look = next + Vec3{0, 1.6f, 0};
  // Look where it walks, a little down, as players do.
  Vec3 eye = p.interact->gameObject()->transform.position();
  Vec3 ahead = {look.x, eye.y - 0.2f * Flat(eye, look), look.z};
  Aim(ahead);
  float yaw = p.player->transform().eulerAngles().y;
  float want = std::atan2(next.x - feet.x, next.z - feet.z) * kRad2Deg;
  float err = std::fabs(DeltaAngle(yaw, want));
  in.SetAxis("Vertical", err < 40 ? 1.f : err < 80 ? 0.3f : 0.f);
  // Stuck against something: step aside a moment.
  if (now < p.wiggleUntil) {
    in.SetAxis("Horizontal", p.wiggle);
    in.SetAxis("Vertical", -0.3f);
  } else {
    in.SetAxis("Horizontal", 0);
  }
  if (now - p.stuckAt > 1.5) {
    if (Distance(feet, p.stuckFrom) < 0.15f) {
      p.wiggleUntil = now + 0.5;
      p.wiggle = Random::Range(0, 2) ? 1.f : -1.f;
      p.path.clear();
    }
    p.stuckAt = now;
    p.stuckFrom = feet;
  }
  return false;
}

void PlayerBot::Steer(const Action& a) {
  Plan& p = *plan_;
  Input& in = engine_.service<Input>();
  double now = engine_.time();
  if (a.why != p.lastWhy) {
    p.lastWhy = a.why;
    doing_ = a.why;
    Say(a.why);
  }
  switch (a.kind) {
    case Action::None:
      Release();
      break;
    case Action::Walk:
      Walk(a.to, a.stop);
      break;
    case Action::Drop:
      Release();
      if (now - p.pressAt > kPressPause) {
        in.SetButtonDown("Drop");
        p.pressAt = now;
      }
      break;
    case Action::Unhide:
      Release();
      if (now - p.pressAt > kPressPause) {
        in.SetButtonDown("Unhide");
        p.pressAt = now;
      }
      break;
    case Action::Look:
    case Action::Press: {
      Vec3 at = p.player->transform().position() - Vec3{0, 1, 0};
      if (Flat(at, a.to) > a.stop || std::fabs(at.y - a.to.y) > 1.0f) {
        Walk(a.to, a.stop * 0.8f);
        break;
      }
      in.SetAxis("Vertical", 0);
      in.SetAxis("Horizontal", 0);
      // The right thing in the hand first: the inventory panel's button for it.
      int held = p.inventory->CurrentItemID;
      if (a.kind == Action::Press && a.hold >= 0 && held != a.hold) {
        if (now - p.pressAt > kPressPause) {
          p.pressAt = now;
          auto* panel = engine_.FindObjectOfType<InventoryPanel>();
          if (!panel) {
            GameObject* hud = engine_.Find("HUD/InventoryPanel");
            panel = hud ? hud->GetComponent<InventoryPanel>() : nullptr;
          }
          GameObject* open = engine_.Find("HUD/InventoryButton");
          Button* openB = open ? open->GetComponent<Button>() : nullptr;
          if (openB) openB->Press();
          if (!panel && open) {
            GameObject* hud = engine_.Find("HUD/InventoryPanel");
            panel = hud ? hud->GetComponent<InventoryPanel>() : nullptr;
          }
          if (panel && a.hold < static_cast<int>(panel->InventoryObject.size()) &&
              panel->InventoryObject[a.hold]) {
            if (Button* b = panel->InventoryObject[a.hold]->GetComponent<Button>()) b->Press();
          }
          Say(fmt::format("takes item {} into the hand", a.hold));
        }
        break;
      }
      if (a.kind == Action::Press && a.hold == -1 && held >= 0) {
        in.SetButtonDown("Drop");  // a plain item falls; a collectable cannot be put down
        break;
      }
      bool on = Aim(MiddleOf(a.target));
      GameObject* hit = p.interact->RayCastCheck();
      if (hit && Related(hit, a.target)) {
        if (a.kind == Action::Look) {
          for (auto& t : p.tasks)
            if (t.goal == Plan::Goal::Look && t.obj.get() == a.target) t.flag = true;
        } else if (now - p.pressAt > kPressPause) {
          in.SetButtonDown("Interact");
          p.pressAt = now;
        }
      } else if (on && hit && now - p.pressAt > kPressPause * 2 && hit->GetComponent<CageMover>()) {
        // Something that moves out of the way (the cage over the key): use it.
        in.SetButtonDown("Interact");
        p.pressAt = now;
      }
      break;
    }
  }
}

void PlayerBot::OnInput() {
  clock_ += engine_.unscaledDeltaTime();  // menus and the pause panel run with the game held
  // A full-screen ad covers the screen: the game reads nothing until it is gone. The
  // cross-promotion's card is closed with its Close, as a player does; the others close
  // themselves in a run nobody watches.
  if (engine_.service<Input>().gameInputBlocked()) {
    if (clock_ - menuAt_ > kPressPause) {
      GameObject* close = nullptr;
      engine_.ForEachObject([&](GameObject& o) {
        if (!close && o.name == "Close" && o.parent() && o.parent()->name == "Interstitial" &&
            o.activeInHierarchy() && o.GetComponent<Button>())
          close = &o;
      });
      if (close) {
        menuAt_ = clock_;
        Say("closes the cross-promotion card");
        close->GetComponent<Button>()->Press();
      }
    }
    return;
  }
  if (!plan_ || !plan_->player || !plan_->interact) {
    Begin();
    if (!plan_->player || !plan_->interact) {
      Menu();
      return;
    }
  }
  Plan& p = *plan_;
  double now = engine_.time();
  PreferencesStore& prefs = PreferencesStore::Get();
  PlayerController& pc = *p.player;

  // Deaths: a day taken.
  if (p.game && p.game->lifeCount < p.lives) {
    ++deaths_;
    Say(fmt::format("died ({} days left); plays on", p.game->lifeCount));
  }
  if (p.game) p.lives = p.game->lifeCount;

  auto collected = [&](GameObject* o) {
    Item* it = o ? o->GetComponent<Item>() : nullptr;
    if (!o || !it) return true;  // used up and gone
    return prefs.GetString(it->itemName, "UnUsed") != "UnUsed";
  };
  auto itemById = [&](int id) -> GameObject* {
    for (Item* it : p.items)
      if (it && it->itemID == id && it->adInInventory) return it->gameObject();
    return nullptr;
  };
  auto inside = [&](GameObject* zone) {
    auto* b = zone->GetComponent<BoxCollider>();
    Vec3 c = MiddleOf(zone), h = b ? b->size * 0.5f : Vec3{1, 1, 1};
    Vec3 s = zone->transform.lossyScale();
    Vec3 q = pc.transform().position();
    return std::fabs(q.x - c.x) < h.x * s.x && std::fabs(q.z - c.z) < h.z * s.z &&
           std::fabs(q.y - c.y) < h.y * s.y + 1;
  };
  using G = Plan::Goal;
  auto isDone = [&](Plan::Task& t) -> bool {
    GameObject* o = t.obj.get();
    switch (t.goal) {
      case G::Drop:
        return !o || (t.flag && p.inventory->CurrentItem.get() != o);
      case G::Take:
        return collected(o);
      case G::Unlock:
        return !o || !o->GetComponent<Door>()->locked;
      case G::Look:
        return t.flag || !o || o->GetComponent<Lock>()->isOpen;
      case G::Open:
        return !o || o->GetComponent<Lock>()->isOpen;
      case G::Enter:
        if (o && inside(o)) t.flag = true;
        // A zone that has fired was entered: the escape's ends the game as the capsule touches it.
        if (auto* zone = o ? o->GetComponent<TriggerEvents>() : nullptr; zone && zone->activated)
          t.flag = true;
        return t.flag;
    }
    return false;
  };
  for (Plan::Task& t : p.tasks)
    if (!t.logged && isDone(t)) {
      t.logged = true;
      done_.push_back(t.number);
      std::string text;
      if (p.hints && t.number < static_cast<int>(p.hints->AllTaskContainer.size()))
        text = p.hints->AllTaskContainer[t.number].textToPrint;
      Say(fmt::format("task {} done: {}", t.number, text));
      if (t.number == 15) {
        escaped_ = true;
        Say("escaped");
      }
    }
  // Save and exit at the task asked for: the pause button, then the pause panel's Save and exit.
  if (saveAfterTask >= 0 && !saved_ &&
      std::find(done_.begin(), done_.end(), saveAfterTask) != done_.end()) {
    Release();
    if (clock_ - menuAt_ > kPressPause) {
      menuAt_ = clock_;
      GameObject* panel = engine_.Find("HUD/PausePanel");
      if (panel && panel->activeInHierarchy()) {
        if (PressButton("HUD/PausePanel/Frame/SaveExit")) {
          saved_ = true;
          Say(fmt::format("saves and exits after task {}", saveAfterTask));
        }
      } else if (!pc.locked) {  // not in the middle of a clip
        PressButton("HUD/PauseButton");
      }
    }
    return;
  }
  if (escaped_) {
    Release();
    // The escape's cutscene is watched to the win.
    if (quitAtEnd && !engine_.quitRequested() && !WatchCutscene()) engine_.Quit(0);
    return;
  }
  if (p.game && p.game->gameOverPanel && p.game->gameOverPanel->activeInHierarchy()) {
    if (!over_) Say(fmt::format("game over after {} deaths", ++deaths_));
    over_ = true;
    Release();
    if (quitAtEnd && !engine_.quitRequested()) engine_.Quit(1);
    return;
  }
  if (WatchCutscene()) return;
  // The start panel: read, then OK.
  if (p.game && p.game->mainObjectivePanel && p.game->mainObjectivePanel->activeInHierarchy()) {
    Release();
    GameObject* ok = nullptr;
    engine_.ForEachObject([&](GameObject& o) {
      if (!ok && o.activeInHierarchy() && o.GetComponent<Button>() &&
          Related(&o, p.game->mainObjectivePanel.get()))
        ok = &o;
    });
    if (ok && now - p.pressAt > 1.0) {
      p.pressAt = now;
      Say("reads the main objective and presses OK");
      ok->GetComponent<Button>()->Press();
    }
    return;
  }
  if (PlayTutorial()) return;
  // The inventory panel open (it holds the game): the item wanted, once its button can be
  // pressed (the panel readies its buttons as it first opens), else a touch beside them closes it.
  if (GameObject* open = engine_.Find("HUD/InventoryPanel");
      open && open->activeInHierarchy() && clock_ - menuAt_ > kPressPause / 2) {
    menuAt_ = clock_;
    auto* panel = open->GetComponent<InventoryPanel>();
    int want = p.current.hold;
    Button* slot = panel && want >= 0 && want < static_cast<int>(panel->InventoryObject.size()) &&
                           panel->InventoryObject[want]
                       ? panel->InventoryObject[want]->GetComponent<Button>()
                       : nullptr;
    if (slot && slot->IsInteractable()) {
      slot->Press();
      Say(fmt::format("takes item {} into the hand", want));
    } else if (Button* away = open->GetComponent<Button>(); away && ++p.panelWaits > 2) {
      p.panelWaits = 0;
      away->Press();
      Say("closes the inventory panel");
    }
    return;
  }
  // Held by a clip, a death, a cutscene or a panel: hands off.
  if (pc.locked || engine_.timeScale == 0) {
    Release();
    p.path.clear();
    return;
  }

  Vec3 feet = pc.transform().position() - Vec3{0, 1, 0};
  Sense();
  // Hiding: in a hiding place, wait until she has gone; chased near one, get in.
  if (pc.hidePlace) {
    Release();
    // Looks about as far as the hiding place lets it, to see whether she is there.
    engine_.service<Input>().SetAxis("Mouse X",
                                     std::sin(now * 1.3) * 60 / std::max(pc.mouseSensetivity, 1.f));
    if (!p.hidden) {  // just got in: could she see it get in?
      p.hidden = true;
      p.hiddenAt = now;
      p.leaving = false;
      p.seenGettingIn = p.cue && now - p.herAt_ < 1 && ClearLine(HerEye(), BodyOf());
      if (p.seenGettingIn) {
        Say("she saw it get in");
        p.noHide = pc.hidePlace;
        p.noHideUntil = now + 20;
      }
    }
    bool knowsHer = now - p.herAt_ < kMemory;
    float herD = knowsHer ? Flat(p.herAt, feet) : 1e9f;
    if (p.cue)
      p.cueOffSince = -1;
    else if (p.cueOffSince < 0)
      p.cueOffSince = now;
    // Out once the cue has been off a while and she has neither been heard nor seen near for a
    // while (she stands still, unheard, at each stop and look-round).
    bool calm = p.cueOffSince >= 0 && now - p.cueOffSince > 4 &&
                (now - p.herAt_ > 8 || Flat(p.herAt, feet) > 9);
    // She saw it get in and comes to pull it out: out and away while she is still some way off.
    // A cue that will not end (she follows it unseen) or a very long wait: out when she is not
    // near.
    bool giveUp = (p.seenGettingIn && p.cue && herD > 4.5f) ||
                  (p.cue && now - p.cueOnSince > 20 && herD > 5) ||
                  (now - p.hiddenAt > 120 && (now - p.herAt_ > 15 || herD > 8));
    if (calm || giveUp || p.leaving) {  // once decided, out (the press may wait a moment)
      const char* why = calm || p.leaving ? "leaves the hiding place"
                                          : "leaves the hiding place before she comes";
      Steer({Action::Unhide, nullptr, {}, 0, -2, why});
      p.leaving = true;
      p.unhidAt = now;
      p.lastHide = pc.hidePlace;
    }
    return;
  }
  p.hidden = false;
  // The next step towards the first task not done, and what it needs first.
  std::function<std::optional<Action>(GameObject*, int)> take, openLock, openDoor;
  std::function<std::optional<Action>(GameObject*, int, Door*)> reach;
  // The first closed door on the way to `to`.
  auto doorOnWay = [&](Vec3 to, Door* except) { return DoorOnWay(feet, to, except, false); };
  auto floorNear = [&](GameObject* o) {
    NavMeshHit h;
    Vec3 pos = MiddleOf(o);
    if (NavMesh::SamplePosition(pos, h, 1.6f) ||
        NavMesh::SamplePosition(pos - Vec3{0, 1, 0}, h, 1.6f))
      return h.position;
    return pos;
  };
  // Walks to within reach of `o` through the doors on the way; nullopt once there.
  reach = [&](GameObject* o, int depth, Door* except) -> std::optional<Action> {
    Vec3 at = floorNear(o);
    if (Door* d = doorOnWay(at, except)) return openDoor(d->gameObject(), depth + 1);
    return std::nullopt;
  };
  auto pressOn = [&](GameObject* o, int hold, const std::string& why) {
    return Action{Action::Press, o, floorNear(o), kReach, hold, why};
  };
  take = [&](GameObject* o, int depth) -> std::optional<Action> {
    if (depth > 8 || collected(o)) return std::nullopt;
    // Held by a lock (a dead body): open it first.
    for (GameObject* q = o->parent(); q; q = q->parent())
      if (Lock* l = q->GetComponent<Lock>(); l && !l->isOpen) return openLock(q, depth + 1);
    // Behind a puzzle's hatch: solve it.
    for (Puzzle* pz : p.puzzles) {
      if (!pz || pz->activated || pz->CheckBlocks() ||
          Distance(pz->transform().position(), o->transform.position()) > 2.5f)
        continue;
      if (auto a = reach(pz->gameObject(), depth, nullptr)) return a;
      // The board, as slots: which block stands in each, and which slots are side by side.
      std::vector<PuzzleBlock*> all;
      for (auto& b : pz->blocks) all.push_back(b.get());
      all.push_back(pz->emptyPuzzle.get());
      int n = static_cast<int>(all.size());
      std::vector<int> at(n, -1);
      std::vector<Vec3> slotPos(n);
      for (int i = 0; i < n; ++i) {
        if (!all[i] || all[i]->ID < 0 || all[i]->ID >= n) return std::nullopt;
        at[all[i]->ID] = i == n - 1 ? -1 : i;
        slotPos[all[i]->ID] = all[i]->transform().localPosition();
      }
      std::vector<std::vector<int>> next(n);
      for (int s = 0; s < n; ++s)
        for (int t = 0; t < n; ++t)
          if (s != t &&
              Dot(slotPos[s] - slotPos[t], slotPos[s] - slotPos[t]) < Puzzle::kNeighbourSqr)
            next[s].push_back(t);
      std::vector<int> moves = SolveBoard(at, next);
      if (moves.empty()) return std::nullopt;
      PuzzleBlock* block = all[at[moves.front()]];
      return pressOn(block->gameObject(), -2,
                     fmt::format("slides block {} of the puzzle ({} moves to go)",
                                 at[moves.front()] + 1, moves.size()));
    }
    if (auto a = reach(o, depth, nullptr)) return a;
    return pressOn(o, -2, "takes " + o->Path());
  };
  openLock = [&](GameObject* o, int depth) -> std::optional<Action> {
    Lock* l = o->GetComponent<Lock>();
    if (depth > 8 || !l || l->isOpen) return std::nullopt;
    if (l->needItem >= 0) {
      GameObject* item = itemById(l->needItem);
      if (item && !collected(item)) return take(item, depth + 1);
    }
    if (auto a = reach(o, depth, nullptr)) return a;
    return pressOn(o, l->needItem, "opens " + o->Path());
  };
  openDoor = [&](GameObject* o, int depth) -> std::optional<Action> {
    Door* d = o->GetComponent<Door>();
    if (depth > 8 || !d || d->state != 0) return std::nullopt;
    if (d->locked) {
      GameObject* key = itemById(d->keyID);
      if (key && !collected(key)) return take(key, depth + 1);
    }
    for (Lock* l : p.locks)
      if (l && l->door.get() == d && !l->isOpen) return openLock(l->gameObject(), depth + 1);
    if (auto a = reach(o, depth, d)) return a;
    // The side facing the player.
    GameObject* best = nullptr;
    for (const auto& ch : o->children())
      if (ch->GetComponent<DoorSiders>() &&
          (!best || Flat(ch->transform.position(), feet) < Flat(best->transform.position(), feet)))
        best = ch.get();
    if (!best) return std::nullopt;
    return pressOn(best, d->locked ? d->keyID : -2,
                   (d->locked ? "unlocks " : "opens ") + o->Path());
  };
  // Keeping away from her, from what it saw and heard of her and the danger cue: near her or
  // under the cue it goes where she is not (Evade). Crouched while she is a little way off and
  // does not chase (she hears a crouching player at half the distance); upright, and faster
  // than her, when she is near or chases.
  bool knows = now - p.herAt_ < kMemory;
  Vec3 her = p.herAt;
  bool sameFloor = std::fabs(her.y - feet.y) < 1.6f;
  float herD = knows && sameFloor ? Flat(her, feet) : 1e9f;
  SetCrouch(!p.cue && herD < 6.5f && herD > 3.5f);
  if (p.cue || herD < 6) p.avoidUntil = now + 3;  // a while, so that it does not turn back at once
  if (p.enemy && now < p.avoidUntil) {
    if (p.cue && now - p.herAt_ > 12) {
      // Seen by her and not knowing where she is: look round for her.
      Steer({Action::None, nullptr, {}, 0, -2, "seen: looks round for her"});
      engine_.service<Input>().SetAxis("Mouse X", kTurnSpeed / std::max(pc.mouseSensetivity, 1.f));
      return;
    }
    if (Evade(feet, p.cue ? "seen" : "she is near")) return;
  }

  // Thinks again a few times a second, or when its target is gone.
  bool targetGone = p.current.target && !p.currentTarget;
  if (now - p.thoughtAt < 0.25 && !targetGone && p.current.kind != Action::Drop) {
    Steer(p.current);
    return;
  }
  p.thoughtAt = now;
  std::optional<Action> act;
  for (Plan::Task& t : p.tasks) {
    if (isDone(t)) continue;
    GameObject* o = t.obj.get();
    switch (t.goal) {
      case G::Drop:
        if (p.inventory->CurrentItem.get() == o) {
          act = Action{Action::Drop, o, {}, 0, -2, "drops the plate"};
          t.flag = true;  // held: from here on it is done once it leaves the hand
        } else if (t.flag) {
          continue;
        } else {
          act = take(o, 0);
          if (!act) act = pressOn(o, -2, "takes the plate");
        }
        break;
      case G::Take:
        act = take(o, 0);
        break;
      case G::Unlock:
        act = openDoor(o, 0);
        break;
      case G::Look:
        if (!(act = reach(o, 0, nullptr)))
          act = Action{Action::Look, o, floorNear(o), kReach + 0.5f, -2, "looks at " + o->Path()};
        break;
      case G::Open:
        act = openLock(o, 0);
        break;
      case G::Enter:
        if (!(act = reach(o, 0, nullptr)))
          act = Action{Action::Walk, o, floorNear(o), 0.3f, -2, "walks into " + o->Path()};
        break;
    }
    if (act) break;
  }
  p.current = act ? *act : Action{Action::None, nullptr, {}, 0, -2, "has nothing left to do"};
  p.currentTarget = p.current.target;
  // Not past her: while it knows (or lately knew) where she is and the way to the target leads
  // near her, it keeps away and waits for her to go by.
  if (p.enemy && p.current.kind != Action::None && p.current.kind != Action::Drop &&
      p.current.kind != Action::Unhide && now - p.herAt_ < 8) {
    std::vector<Vec3> way;
    float room = 3.5f + kHerSpeed * static_cast<float>(now - p.herAt_);
    if (NavMesh::CalculatePath(feet, p.current.to, way) &&
        Clearance(way, p.herAt, 1.0f, 14) < room) {
      p.avoidUntil = now + 2;
      if (Evade(feet, "waits for her to pass")) return;
    }
  }
  Steer(p.current);
}

// A cutscene plays: hands off until it ends (a player watches the story; nothing is skipped).
bool PlayerBot::WatchCutscene() {
  if (cutscenes_.empty() || !cutscenes_.front())
    for (CutsceneCallback* c : engine_.FindObjectsOfType<CutsceneCallback>(true))
      cutscenes_.emplace_back(c);
  int playing = -1;
  for (CutsceneCallback* c : cutscenes_)
    if (c && c->gameObject()->activeInHierarchy()) playing = c->cutsceneNumber;
  if (playing != watching_ && playing >= 0) Say(fmt::format("watches cutscene {}", playing));
  watching_ = playing;
  if (playing < 0) return false;
  Release();
  return true;
}

namespace {
// The first shown, clickable button in `o` or under it.
Button* ShownButton(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return nullptr;
  if (Button* b = o->GetComponent<Button>(); b && b->interactable) return b;
  for (const auto& c : o->children())
    if (Button* b = ShownButton(c.get())) return b;
  return nullptr;
}
}  // namespace

// The tutorial: each screen is done once, as a player reads it: its button, the key it names,
// a walk or a look round, the torch, the plate taken (and dropped: the first task), the bed.
bool PlayerBot::PlayTutorial() {
  GameController* reg = GameController::Instance.get();
  TutorialManager* tm = reg ? reg->ref_TutorialManager.get() : nullptr;
  if (!tm || !tm->gameObject()->activeInHierarchy() || !tm->tutorialUI ||
      !tm->tutorialUI->activeInHierarchy() ||
      PreferencesStore::Get().GetString("TutorialPlayed", "false") != "false")
    return false;
  Plan& p = *plan_;
  PlayerController& pc = *p.player;
  Input& in = engine_.service<Input>();
  double now = engine_.realtime();  // the task list stops scaled time
  Release();
  GameObject* plate = tm->plate.get();
  if (plate && p.inventory->CurrentItem.get() == plate) platePicked_ = true;
  auto pressButton = [&](Button* b, const std::string& why) {
    if (tutPressed_.get() == b->gameObject() && now - tutAt_ < 5) return;
    Say("tutorial: " + why);
    tutPressed_ = b->gameObject();
    tutAt_ = now;
    b->Press();
  };
  if (Button* b = ShownButton(tm->tutorialStartPanel.get())) {
    pressButton(b, "reads the first panel and presses " + b->gameObject()->name);
    return true;
  }
  // The task list is open (it stops the game): close it again, as the screen asks.
  if (engine_.timeScale == 0) {
    if (now - tutAt_ > 1) {
      Say("tutorial: closes the task list");
      in.SetButtonDown("Tasks");
      tutAt_ = now;
    }
    return true;
  }
  int i = tm->index;
  GameObject* screen = i >= 0 && i < static_cast<int>(tm->tutorialsObjects.size())
                           ? tm->tutorialsObjects[i].get()
                           : nullptr;
  if (!screen || !screen->activeInHierarchy()) return true;  // a step's wait
  if (Button* b = ShownButton(screen)) {
    pressButton(b, "presses " + b->gameObject()->name);
    return true;
  }
  // A new screen: what it asks. A step done once waits for the screen to change (the tutorial
  // waits a moment after most), and is done again only if nothing happened for a while.
  if (i != tutScreen_ || (tutStepDone_ && now - tutAt_ > 6)) {
    tutScreen_ = i;
    tutStepDone_ = false;
    tutAt_ = now;
    if (auto* vb = screen->GetComponent<VirtualButton>())
      tutStep_ = "key " + vb->buttonName;
    else if (!pc.isJoystickMove)
      tutStep_ = "walk";
    else if (!pc.isRotate)
      tutStep_ = "look";
    else if (tm->torchDisableText && tm->torchDisableText->activeInHierarchy())
      tutStep_ = "key Torch";
    else if (!platePicked_)
      tutStep_ = "plate";
    else
      tutStep_ = "bed";
    Say(fmt::format("tutorial: screen {}: {}", i, tutStep_));
  }
  if (tutStepDone_) return true;
  if (tutStep_.rfind("key ", 0) == 0) {
    std::string key = tutStep_.substr(4);
    if (key == "Drop" && plate && p.inventory->CurrentItem.get() == plate)
      for (Plan::Task& t : p.tasks)
        if (t.goal == Plan::Goal::Drop) t.flag = true;  // the plate leaves the hand now
    in.SetButtonDown(key);
    tutStepDone_ = true;
  } else if (tutStep_ == "walk") {
    in.SetAxis("Vertical", 1);
    tutStepDone_ = pc.isJoystickMove;
  } else if (tutStep_ == "look") {
    // It waits for the look screen (the walk step's end shows the turn's picture).
    if (tm->rotateImage && tm->rotateImage->activeInHierarchy()) in.SetAxis("Mouse X", 3);
    tutStepDone_ = pc.isRotate;
  } else if (tutStep_ == "plate") {
    if (platePicked_) {
      tutStepDone_ = true;
    } else if (plate) {
      NavMeshHit h;
      Vec3 at = NavMesh::SamplePosition(MiddleOf(plate) - Vec3{0, 1, 0}, h, 1.6f) ? h.position
                                                                                  : MiddleOf(plate);
      Steer({Action::Press, plate, at, kReach, -2, "tutorial: takes the plate"});
    }
  } else if (tutStep_ == "bed") {
    if (pc.hidePlace) {
      tutStepDone_ = true;
    } else {
      for (HidePlace* h : engine_.FindObjectsOfType<HidePlace>(true))
        if (h->isTutorial && h->outPlace && h->gameObject()->activeInHierarchy()) {
          Vec3 out = h->outPlace->transform.position() - Vec3{0, 1, 0};
          Steer({Action::Press, h->gameObject(), out, 1.0f, -2, "tutorial: hides in the bed"});
          break;
        }
    }
  }
  return true;
}

}  // namespace wh
