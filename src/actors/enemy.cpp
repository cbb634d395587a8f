#include "actors/enemy.h"

#include <algorithm>

#include "actors/hide_place.h"
#include "actors/ik_control.h"
#include "actors/player_controller.h"
#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/state_hash.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "world/door.h"
#include "world/door_siders.h"

namespace wh {

namespace {
// The kill is staged at arm's length: the player's eye this far from her (flat distance), and
// the speed at which she gets there while she turns the player's view to her.
constexpr float kStrikeDistance = 1.1f;
constexpr float kStepBackSpeed = 2.5f;
constexpr float kBodyRadius = 0.35f;
}  // namespace

WH_COMPONENT(Enemy) {
  t.Field("player", &Enemy::player)
      .Field("head", &Enemy::head)
      .Field("searchLayers", &Enemy::searchLayers)
      .Field("doorsLayer", &Enemy::doorsLayer)
      .Field("seeDistance", &Enemy::seeDistance)
      .Field("enemyFOV", &Enemy::enemyFOV)
      .Field("closeDistance", &Enemy::closeDistance)
      .Field("lostTime", &Enemy::lostTime)
      .Field("patrolTime", &Enemy::patrolTime)
      .Field("walkSpeed", &Enemy::walkSpeed)
      .Field("seePlayer", &Enemy::seePlayer)
      .Field("catchPlayerState", &Enemy::catchPlayerState)
      .Field("footSteps", &Enemy::footSteps)
      .Field("floorSteps", &Enemy::floorSteps)
      .Field("catchSound", &Enemy::catchSound)
      .Field("hitSound", &Enemy::hitSound)
      .Field("deadSound", &Enemy::deadSound)
      .Field("wayPoints", &Enemy::wayPoints)
      .Field("wayPointWaitTime", &Enemy::wayPointWaitTime)
      .Field("playerLookSpeed", &Enemy::playerLookSpeed)
      .Field("catchDistance", &Enemy::catchDistance)
      .Field("rayOrigin", &Enemy::rayOrigin)
      .Op("RestartEnemyStats", &Enemy::RestartEnemyStats)
      .Op("SendHidePlace", &Enemy::SendHidePlace)
      .Op("FootStepPlay", &Enemy::FootStepPlay)
      .Op("PlayAnimationSound", &Enemy::PlayAnimationSound);
}

void Enemy::Awake() {
  AS = GetComponent<AudioSource>();
  agent = GetComponent<NavMeshAgent>();
  if (agent) agent->speed = walkSpeed;  // a missing agent is reported once, in Start
  animator = GetComponent<Animator>();
  lastSawPoint = Vec3::zero();
  wpID = -1;
}

void Enemy::Start() {
  // Every check of the frame needs these; without one the enemy would fail each frame. One
  // error names what is missing, and the enemy stands where it is.
  std::string missing;
  if (!player) missing += " player";
  if (!head) missing += " head";
  if (!rayOrigin) missing += " rayOrigin";
  if (!agent) missing += " agent (a NavMeshAgent on the enemy)";
  if (!animator) missing += " animator (an Animator on the enemy)";
  if (!missing.empty()) {
    broken_ = true;
    Log::Errorf("Enemy on '{}': missing{}; the enemy stands still", gameObject()->Path(), missing);
  }
}

void Enemy::HashState(StateHasher& h) const {
  h.Add(seePlayer).Add(chasePlayer).Add(searchPlayer).Add(searchState).Add(wpID);
  h.Add(catchPlayerState).Add(lastSawPoint).Add(magnit).Add(broken_);
  h.Add(playerHidePlace.get() != nullptr).Add(runningSequences()).Add(holds_);
}

void Enemy::Update() {
  if (broken_ || held()) return;
  SearchPlayer();
  CatchingPlayer();
  DoorCheck();
  CheckLastPoint();
  PatrolWayPoints();
  CheckHidePlace();
  if (agent->enabled()) {
    magnit = agent->velocity().magnitude();
    animator->SetFloat("Magnitude", magnit);
  } else {
    animator->SetFloat("Magnitude", 0);
  }
}

// ---- shared steps ----

Vec3 Enemy::Snap(Vec3 p, float radius) const {
  NavMeshHit hit;
  if (NavMesh::SamplePosition(p, hit, radius)) return hit.position;
  return p;
}

void Enemy::EnemySetDestination(Vec3 pos) {
  if (!agent->enabled()) return;
  animator->SetBool("Patrol", false);
  agent->SetDestination(pos);
}

void Enemy::ResetSearchStates() {
  wpID = -1;
  waitingAtWayPoint_ = false;
  searchState = 0;
  searchPlayer = false;
  animator->SetBool("Patrol", false);
}

bool Enemy::PlayerRaycast() {
  Vec3 from = rayOrigin->transform.position();
  Vec3 dir = player->transform().position() - from;
  RaycastHit hit;
  if (!Physics::Raycast(from, dir.normalized(), hit, seeDistance)) return false;
  return hit.collider && hit.collider->gameObject() == player->gameObject();
}

bool Enemy::PlayerFOV() {
  Vec3 toPlayer = player->transform().position() - head->transform.position();
  float angle = Angle(toPlayer, head->transform.forward());
  return enemyFOV.x <= angle && angle <= enemyFOV.y;
}

// ---- per-frame steps ----

void Enemy::SearchPlayer() {
  Vec3 playerPos = player->transform().position();
  if (!seePlayer) {
    float limit = player->crouch ? closeDistance * 0.5f : closeDistance;
    if (Distance(transform().position(), playerPos) <= limit && !player->hidePlace &&
        player->playerMoving && PlayerRaycast())
      lastSawPoint = Snap(playerPos, 1);
  }

  if (PlayerRaycast() && PlayerFOV() && !player->hidePlace) {
    if (!seePlayer) Log::Info("Enemy: sees the player");
    seePlayer = true;
    chasePlayer = true;
    ResetSearchStates();
    StopAllSequences();
  } else if (seePlayer && !searchPlayer) {
    Log::Info("Enemy: lost sight of the player");
    seePlayer = false;
    searchPlayer = true;
    StartSequence(WaitLostTime());
  } else {
    seePlayer = false;
  }

  if (seePlayer || chasePlayer) EnemySetDestination(playerPos);
}

TimedSequence Enemy::WaitLostTime() {
  OwnMark mark = Mark();
  co_await Wait(lostTime);
  if (float owed = Owed(mark, lostTime); owed > 0) co_await WaitOwn(owed);
  lastSawPoint = Snap(player->transform().position(), 1);
  chasePlayer = false;
}

void Enemy::CatchingPlayer() {
  Transform& self = transform();
  // A: grab a grounded player in reach.
  if (catchPlayerState == 0 && seePlayer && player->canBeCatchen &&
      Distance(self.position(), player->transform().position()) <= catchDistance) {
    Audio::PlayClipAtPoint(catchSound, self.position());
    player->CatchPlayer(1, {});
    catchPlayerState = 1;
    agent->SetEnabled(false);
  }

  // B: turn the player's view to the head, and the two bodies to each other.
  if (catchPlayerState == 1) {
    Transform& cam = player->cameraTransform->transform;
    Transform& body = player->transform();
    float step = Time::deltaTime() * playerLookSpeed;
    StepBackForTheBlow(Time::deltaTime() * kStepBackSpeed);
    Quat headAim = LookRotation(head->transform.position() - cam.position());
    cam.SetRotation(RotateTowards(cam.rotation(), headAim, step));

    Vec3 flat = body.position() - self.position();
    flat.y = 0;
    Quat enemyFacing = LookRotation(flat);
    Quat playerFacing = LookRotation(-flat);
    self.SetRotation(RotateTowards(self.rotation(), enemyFacing, step));
    body.SetRotation(RotateTowards(body.rotation(), playerFacing, step));

    // Not "<= 4": a view that is not a number (NaN) would never get there and the game would
    // hang in the grab; it snaps like any other.
    if (!(Angle(cam.rotation(), headAim) > 4)) {
      StepBackForTheBlow(kStrikeDistance);  // whatever is still missing, at once
      flat = body.position() - self.position();
      flat.y = 0;
      enemyFacing = LookRotation(flat);
      playerFacing = LookRotation(-flat);
      self.SetRotation(enemyFacing);
      body.SetRotation(playerFacing);
      cam.SetRotation(LookRotation(head->transform.position() - cam.position()));
      animator->SetInteger("HitID", 0);
      animator->SetTrigger("HitPlayer");
      catchPlayerState = 2;
      player->CatchPlayer(2, {});
    }
  }

  // C: the pull-out at the hiding place the enemy waited at.
  if (catchPlayerState == 3) {
    StopAllSequences();
    HidePlace* place = playerHidePlace.get();
    if (place && player->hidePlace.get() == place) {
      if (place->hidePlaceType == HidePlace::HidePlaceType::bed) {
        if (auto* ik = GetComponent<IKControl>()) ik->ikActive = true;
        Transform& at = place->enemyPosition->transform;
        self.SetPositionAndRotation(at.position(), at.rotation());
        Vec3 flat = player->transform().position() - self.position();
        flat.y = 0;
        Quat towardsEnemy = LookRotation(-flat);
        player->transform().SetRotation(towardsEnemy);
        player->cameraTransform->transform.SetRotation(towardsEnemy);
        animator->SetInteger("HitID", place->enemyAnimationState);
        animator->SetTrigger("HitPlayer");
        player->CatchPlayer(3, place->cameraAnimationName);
        catchPlayerState = 4;
      } else {
        Audio::PlayClipAtPoint(catchSound, self.position());
        player->CatchPlayer(1, {});
        catchPlayerState = 1;
        agent->SetEnabled(false);
        if (place->hidePlaceAnimation)
          place->hidePlaceAnimation->Play(place->hidePlaceUnhideAnimationName);
      }
    } else {
      agent->SetEnabled(true);
      playerHidePlace.reset();
      catchPlayerState = 0;
    }
  }
}

// A player who walked into her (nothing stops the capsule at her body) would watch the blow
// from inside her. She steps back, short of whatever stands behind her; what she cannot make
// up, the player is pushed back, as far as the capsule can go.
void Enemy::StepBackForTheBlow(float maxStep) {
  Transform& self = transform();
  Vec3 flat = player->transform().position() - self.position();
  flat.y = 0;
  float missing = std::min(kStrikeDistance - flat.magnitude(), maxStep);
  if (!(missing > 0)) return;
  Vec3 away = flat.magnitude() > 1e-3f ? flat.normalized() : self.forward();
  away.y = 0;
  away = away.normalized();
  float room = missing;
  LayerMask behind{LayerMask::DefaultRaycastLayers().value &
                   ~LayerMask::Of(player->gameObject()->layer).value};
  RaycastHit hit;
  if (Physics::SphereCast(self.position() + Vec3{0, 1, 0}, kBodyRadius, -away, hit, missing,
                          behind))
    room = std::max(0.f, hit.distance - 0.02f);
  self.SetPosition(self.position() - away * room);
  if (room < missing && player->characterController)
    player->characterController->Move(away * (missing - room));
}

void Enemy::DoorCheck() {
  RaycastHit hit;
  if (!Physics::Raycast(head->transform.position(), head->transform.forward(), hit, 1, doorsLayer))
    return;
  DoorSiders* side =
      hit.collider ? hit.collider->gameObject()->GetComponent<DoorSiders>() : nullptr;
  if (!side && hit.gameObject) side = hit.gameObject->GetComponent<DoorSiders>();
  if (!side) return;
  Door& door = *side->genDoor;
  if (door.state != 0) return;
  if (door.locked) door.UnlockDoor();
  side->InteractWithDoor();
}

void Enemy::CheckLastPoint() {
  if (seePlayer || lastSawPoint == Vec3::zero() || searchState != 0) return;
  lastSawPoint = Snap(lastSawPoint, 1.5f);
  EnemySetDestination(lastSawPoint);
  if (Distance(transform().position(), lastSawPoint) < 2) {
    EnemySetDestination(transform().position());
    lastSawPoint = Vec3::zero();
    searchState = 1;
    animator->SetBool("Patrol", true);
    Log::Info("Enemy: looks around");
    StartSequence(WaitPatrolTime(1));
  }
}

TimedSequence Enemy::WaitPatrolTime(int state) {
  OwnMark mark = Mark();
  co_await Wait(patrolTime);
  if (float owed = Owed(mark, patrolTime); owed > 0) co_await WaitOwn(owed);
  if (state == 1) lastSawPoint = Vec3::zero();
  ResetSearchStates();
}

void Enemy::PatrolWayPoints() {
  if (!seePlayer && !searchPlayer && wpID == -1) {
    StopAllSequences();
    // The search is over, so is the chase: a loss-of-sight wait this leg stops would never clear
    // it, and she would go on walking to wherever the player is, through walls, for good.
    if (chasePlayer) Log::Info("Enemy: gives up the chase");
    chasePlayer = false;
    // Element 0 is never a target, so a patrol needs two way points.
    if (wayPoints.size() < 2) {
      if (!warnedWayPoints_)
        Log::Errorf("Enemy on '{}': wayPoints needs at least two entries, has {}; no patrol",
                    gameObject()->Path(), wayPoints.size());
      warnedWayPoints_ = true;
      return;
    }
    int index = Random::Range(1, static_cast<int>(wayPoints.size()));
    EnemySetDestination(wayPoints[index]->transform.position());
    wpID = index;
    waitingAtWayPoint_ = false;
    Log::Infof("Enemy: patrols to {}", wayPoints[index]->name);
  }
  // Arrival as the agent walks: from the floor under the way point, along the path. One wait
  // per arrival, though she stays arrived every frame of it.
  if (wpID != -1 && !waitingAtWayPoint_ &&
      agent->ArrivedAt(wayPoints[wpID]->transform.position())) {
    EnemySetDestination(transform().position());
    StartSequence(WaitPatrolTime(0));
    waitingAtWayPoint_ = true;
  }
}

void Enemy::CheckHidePlace() {
  if (!playerHidePlace || searchState == 2) return;
  if (player->hidePlace && !seePlayer && player->hidePlace.get() == playerHidePlace.get()) {
    Transform& at = playerHidePlace->enemyPosition->transform;
    EnemySetDestination(at.position());
    if (agent->ArrivedAt(at.position())) {
      StartSequence(WaitOnHidePlace());
      searchState = 2;
      transform().SetRotation(at.rotation());
      agent->SetEnabled(false);
    }
  } else {
    playerHidePlace.reset();
  }
}

TimedSequence Enemy::WaitOnHidePlace() {
  OwnMark mark = Mark();
  co_await Wait(wayPointWaitTime);
  if (float owed = Owed(mark, wayPointWaitTime); owed > 0) co_await WaitOwn(owed);
  if (player->hidePlace && player->hidePlace.get() == playerHidePlace.get()) {
    catchPlayerState = 3;
  } else {
    agent->SetEnabled(true);
    playerHidePlace.reset();
  }
}

// ---- called from outside ----

void Enemy::CallEnemy(Vec3 pos) {
  if (seePlayer || held()) return;
  lastSawPoint = Snap(pos, 1);
  searchState = 0;
}

void Enemy::SendHidePlace() {
  if (held()) return;
  lastSawPoint = Vec3::zero();
  playerHidePlace = player->hidePlace;
  if (playerHidePlace) Log::Infof("Enemy: saw the player hide in {}", playerHidePlace->name());
}

void Enemy::Hold(bool on) {
  if (!on && holds_ == 0) return;
  holds_ += on ? 1 : -1;
  if (on && holds_ == 1) {
    heldSince_ = engine().time();
    // The agent keeps its path and the animator its place in the clip: both stand still.
    if (agent) {
      agentSpeed_ = agent->speed;
      agent->speed = 0;
    }
    if (animator) {
      animatorSpeed_ = animator->speed;
      animator->speed = 0;
    }
    Log::Info("Enemy: held");
  } else if (!on && holds_ == 0) {
    heldSeconds_ += engine().time() - heldSince_;
    if (agent) agent->speed = agentSpeed_;
    if (animator) animator->speed = animatorSpeed_;
    Log::Info("Enemy: released");
  }
}

double Enemy::HeldSeconds() const {
  return heldSeconds_ + (held() ? engine().time() - heldSince_ : 0);
}

Enemy::OwnMark Enemy::Mark() const {
  return {engine().time(), HeldSeconds()};
}

float Enemy::Owed(OwnMark mark, float seconds) const {
  double own = (engine().time() - mark.time) - (HeldSeconds() - mark.held);
  double owed = seconds - own;
  return owed > 1e-4 ? static_cast<float>(owed) : 0.f;
}

TimedSequence Enemy::WaitOwn(float seconds) {
  for (float left = seconds; left > 0;) {
    if (held()) co_await WaitUntil([this] { return !held(); });
    OwnMark mark = Mark();
    co_await Wait(left);
    left = Owed(mark, left);
  }
}

void Enemy::RestartEnemyStats() {
  StopAllSequences();
  if (auto* ik = GetComponent<IKControl>()) ik->ikActive = false;
  agent->SetEnabled(true);
  catchPlayerState = 0;
  // She wakes afresh where she was put, on a new patrol. Kept, the sight of the player she
  // caught would send her straight to the player's wake-up point while the player still lies
  // there, and every wake-up would end in the next death.
  seePlayer = false;
  chasePlayer = false;
  lastSawPoint = Vec3::zero();
  playerHidePlace.reset();
  ResetSearchStates();
  Log::Info("Enemy: catch reset");
}

void Enemy::FootStepPlay() {
  if (footSteps.size() < 2) {
    if (!warnedSteps_)
      Log::Errorf("Enemy on '{}': footSteps needs at least two clips, has {}", gameObject()->Path(),
                  footSteps.size());
    warnedSteps_ = true;
    return;
  }
  const std::vector<AudioClipPtr>& steps =
      StepsFor(FloorSurface::Under(*gameObject()), floorSteps, footSteps);
  int i = Random::Range(1, static_cast<int>(steps.size()));
  AS->PlayOneShot(steps[i]);
}

void Enemy::PlayAnimationSound() {
  Vec3 at = transform().position();
  Audio::PlayClipAtPoint(hitSound, at);
  Audio::PlayClipAtPoint(deadSound, at);
  player->CatchPlayer(4, {});
}

}  // namespace wh
