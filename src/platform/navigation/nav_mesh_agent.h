#pragma once
// An agent that walks its object along paths on the navigation mesh at its speed, turning it
// towards its motion. It ignores colliders: a closed door in its way is walked into.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class NavMeshAgent : public Component {
 public:
  ~NavMeshAgent() override;
  void OnEnable() override;
  void OnDisable() override;

  float speed = 3.5f;            // units per second
  float stoppingDistance = 0.f;  // stops this far from the destination, along the path
  float angularSpeed = 120.f;    // degrees per second
  bool updateRotation = true;

  // Heads for the mesh point nearest `target`. Dropped (false) while the agent is disabled or
  // when neither end is on the mesh.
  bool SetDestination(Vec3 target);
  // Destination := the object's position.
  void MoveTo(GameObject* target);
  void ResetPath();

  bool hasPath() const { return hasPath_; }
  Vec3 destination() const { return destination_; }
  Vec3 velocity() const { return velocity_; }
  // Distance left along the path; 0 without one.
  float remainingDistance() const { return remaining_; }
  // Whether the agent stands within its stopping distance of `target`, measured as it walks:
  // to the mesh point under the target (a way point above the floor counts from the floor),
  // along its path (a wall or a floor in between is not "near").
  bool ArrivedAt(Vec3 target);

  // Moves the agent by one frame; called by the navigation world.
  void Step(float dt);

 private:
  bool Locate(Vec3 pos);  // finds the polygon under `pos`
  bool Repath();
  float Corners(Vec3 pos, std::vector<Vec3>& out);

  bool hasPath_ = false;
  Vec3 destination_, end_;
  Vec3 velocity_;
  float remaining_ = 0;
  unsigned int ref_ = 0;  // polygon the agent stands on (a Detour reference)
  unsigned int endRef_ = 0;
  std::vector<unsigned int> path_;
  std::vector<Vec3> corners_;  // kept between frames: no allocation per step
  Vec3 lastPos_;
  bool placed_ = false;  // lastPos_ is the position it was left at
  int generation_ = -1;
  bool registered_ = false;
};

}  // namespace wh
