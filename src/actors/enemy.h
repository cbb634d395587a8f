#pragma once
// The enemy: patrols way points on the navigation mesh, sees (view cone and a clear line) and
// hears the player, chases, tracks the player blindly for a while after losing sight, searches,
// follows noises, opens doors in its way, checks the hiding place it saw the player enter, and
// catches and kills the player. One fixed sequence of checks runs every frame; its order decides
// which destination wins.
#include <string>
#include <vector>

#include "actors/floor_surface.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace wh {

class Animator;
class AudioSource;
class HidePlace;
class NavMeshAgent;
class PlayerController;

class Enemy : public Component {
 public:
  Ref<PlayerController> player;
  Ref<GameObject> head;  // view cone and door ray; where the caught player's view is turned to
  LayerMask searchLayers;
  Ref<NavMeshAgent> agent;  // on the enemy's own object
  float magnit = 0;         // the agent's speed of this frame
  Ref<Animator> animator;   // on the enemy's own object
  LayerMask doorsLayer;
  float seeDistance = 0;
  Vec2 enemyFOV;  // accepted angles between the head's forward and the player, degrees
  float closeDistance = 0;
  float lostTime = 0;
  float patrolTime = 0;
  float walkSpeed = 0;
  bool seePlayer = false;
  bool chasePlayer = false;
  bool searchPlayer = false;
  int searchState = 0;  // 0 free, 1 looking around, 2 at the player's hiding place
  Ref<HidePlace> playerHidePlace;
  std::vector<AudioClipPtr> footSteps;
  std::vector<FloorSteps> floorSteps;  // per floor material; footSteps on any other floor
  AudioClipPtr catchSound;
  AudioClipPtr hitSound;
  AudioClipPtr deadSound;
  Ref<AudioSource> AS;                     // on the enemy's own object
  std::vector<Ref<GameObject>> wayPoints;  // element 0 is never a target
  float wayPointWaitTime = 0;
  int wpID = -1;  // -1: no patrol leg
  float playerLookSpeed = 0;
  float catchDistance = 0;
  // 0 none, 1 grabbing and turning, 2 kill in the open, 3 pull-out due, 4 kill in a bed.
  int catchPlayerState = 0;
  Vec3 lastSawPoint;  // zero: nothing to investigate
  Ref<GameObject> rayOrigin;

  void Awake() override;
  void Start() override;
  void Update() override;
  void HashState(StateHasher& h) const override;

  // A noise at `pos`; ignored while the player is in sight.
  void CallEnemy(Vec3 pos);
  // The player was seen getting into a hiding place.
  void SendHidePlace();
  // Held (a cutscene plays): she neither sees, hears, moves, opens doors nor kills, her pose
  // and her waits stand still; released, she goes on from where she was. Holds nest.
  void Hold(bool on);
  bool held() const { return holds_ > 0; }
  // Ends any catch and sends her on a fresh patrol: stops her sequences, clears the catch and
  // what she knew of the player.
  void RestartEnemyStats();
  // Clip events.
  void FootStepPlay();
  void PlayAnimationSound();

  void SearchPlayer();
  void CatchingPlayer();
  void DoorCheck();
  void CheckLastPoint();
  void PatrolWayPoints();
  void CheckHidePlace();
  bool PlayerRaycast();
  bool PlayerFOV();
  void ResetSearchStates();
  void EnemySetDestination(Vec3 pos);

  TimedSequence WaitLostTime();
  TimedSequence WaitPatrolTime(int state);
  TimedSequence WaitOnHidePlace();
  // Her own time is scaled time less the time she is held. A wait of `seconds` begun at `mark`
  // owes what a hold took of it: `Owed` says how much, WaitOwn waits it out.
  struct OwnMark {
    double time = 0, held = 0;
  };
  OwnMark Mark() const;
  float Owed(OwnMark mark, float seconds) const;
  TimedSequence WaitOwn(float seconds);

 private:
  Vec3 Snap(Vec3 p, float radius) const;
  void StepBackForTheBlow(float maxStep);
  double HeldSeconds() const;
  bool broken_ = false;  // a required reference is missing: the enemy stands
  int holds_ = 0;
  double heldSince_ = 0, heldSeconds_ = 0;
  float agentSpeed_ = 0, animatorSpeed_ = 1;
  bool warnedWayPoints_ = false, warnedSteps_ = false;
  bool waitingAtWayPoint_ = false;  // the wait at the leg's way point has begun
};

}  // namespace wh
