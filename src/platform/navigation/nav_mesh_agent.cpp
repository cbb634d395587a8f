/*
 * Walks an object along a corridor of Detour polygons. SetDestination snaps both ends to the mesh
 * and Repath finds the corridor between them; Step then trims it to the polygon stood on, has
 * Corners pull it straight and spends the frame's distance along the result. The polygon
 * references in ref_, endRef_ and path_ belong to one mesh generation, so Step looks them up again
 * when the generation differs. Repath and Corners use the query without calling Ensure, so their
 * callers must have done so.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh.h"

namespace wh {

namespace {
// Longest corridor, in polygons. Detour cuts a longer route short, and Repath then treats its last
// polygon as the end.
constexpr int kMaxPath = 256;
// Detour takes half-sizes, so the box searched is 2 by 4 by 2 units around the point.
const float kExtents[3] = {1.f, 2.f, 1.f};  // how far off the mesh an agent or target may be
// What the agent may fall short of its stopping distance by: the arithmetic of one frame's step.
constexpr float kArrivalSlack = 0.02f;

NavigationWorld& Nav(const Component& c) {
  return c.engine().service<NavigationWorld>();
}
}  // namespace

NavMeshAgent::~NavMeshAgent() {
  if (registered_)
    if (auto* n = engine().findService<NavigationWorld>()) n->Remove(this);
}

void NavMeshAgent::OnEnable() {
  if (!registered_) Nav(*this).Add(this);
  registered_ = true;
  // Makes a Step that has a path locate the agent again instead of trusting lastPos_ from before
  // it was disabled.
  placed_ = false;
}

void NavMeshAgent::OnDisable() {
  // Stops where it is; the path is dropped.
  ResetPath();
  if (auto* n = engine().findService<NavigationWorld>()) n->Remove(this);
  registered_ = false;
}

// Leaves destination_, end_ and the polygon references as they are; they count only while hasPath_
// is set.
void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  path_.clear();
  velocity_ = {};
  remaining_ = 0;
}

// Reads the position once, so a moving target is not followed. A null target leaves the current
// path alone.
void NavMeshAgent::MoveTo(GameObject* target) {
  if (target) SetDestination(target->transform.position());
}

// Clears ref_ first, so each failure leaves it 0, Detour's null reference. The generation is
// recorded with it because the reference means nothing in another mesh.
bool NavMeshAgent::Locate(Vec3 pos) {
  NavigationWorld& nav = Nav(*this);
  ref_ = 0;
  if (!NavigationWorld::InRange(pos) || !nav.Ensure()) return false;
  dtQueryFilter filter;
  float nearest[3];
  dtPolyRef ref = 0;
  nav.query()->findNearestPoly(&pos.x, kExtents, &filter, &ref, nearest);
  ref_ = ref;
  generation_ = nav.generation();
  return ref_ != 0;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  if (!isActiveAndEnabled()) return false;
  NavigationWorld& nav = Nav(*this);
  if (!NavigationWorld::InRange(target)) {
    nav.WarnOnce("agent nan", "agent on '" + gameObject()->Path() +
                                  "' was sent to a position that is not a number or far out");
    return false;
  }
  if (!nav.Ensure()) return false;
  dtQueryFilter filter;
  dtPolyRef end = 0;
  float endPos[3];
  // The target is looked up into locals first, so one that is off the mesh leaves the current
  // destination and path untouched.
  nav.query()->findNearestPoly(&target.x, kExtents, &filter, &end, endPos);
  if (!end) return false;
  if (!Locate(transform().position())) {
    nav.WarnOnce("agent off mesh:" + gameObject()->Path(),
                 "agent on '" + gameObject()->Path() + "' is not on the navigation mesh");
    return false;
  }
  // Keeps the point as asked for: ArrivedAt compares with it, and Step snaps it afresh after a
  // mesh change. end_ is its place on the mesh.
  destination_ = target;
  end_ = {endPos[0], endPos[1], endPos[2]};
  endRef_ = end;
  hasPath_ = Repath();
  // Measured now, so that ArrivedAt has a distance to go by before the first Step.
  if (hasPath_) remaining_ = Corners(transform().position(), corners_);
  return hasPath_;
}

bool NavMeshAgent::ArrivedAt(Vec3 target) {
  if (!NavigationWorld::InRange(target)) return false;
  // A negative stopping distance counts as 0; one of 0.5 accepts up to 0.52.
  const float within = std::max(stoppingDistance, 0.f) + kArrivalSlack;
  // Heading there now: the path it walks decides, also when only a nearest point is reachable.
  if (hasPath_ && destination_ == target) return remaining_ <= within;
  NavigationWorld& nav = Nav(*this);
  Vec3 pos = transform().position();
  dtQueryFilter filter;
  dtPolyRef goalRef = 0;
  float p[3];
  if (!nav.Ensure() ||
      dtStatusFailed(nav.query()->findNearestPoly(&target.x, kExtents, &filter, &goalRef, p)) ||
      !goalRef)
    return Distance(pos, target) <= within;  // off the mesh: as the crow flies
  Vec3 goal{p[0], p[1], p[2]};
  if (Distance(Vec3{pos.x, 0, pos.z}, Vec3{goal.x, 0, goal.z}) > within) return false;
  // Near it on the floor plan; the way there must be short too, and really end there.
  std::vector<Vec3>& corners = corners_;
  // A path that only gets near the goal ends farther than the slack from it and is refused. The
  // buffer is shared with Step, which refills it before reading.
  if (!nav.CalculatePath(pos, goal, corners) || Distance(corners.back(), goal) > kArrivalSlack)
    return false;
  float len = 0;
  for (size_t i = 1; i < corners.size(); ++i) len += Distance(corners[i - 1], corners[i]);
  return len <= within;
}

// Needs ref_ and endRef_ from the current mesh. The buffer is given its full size for Detour to
// write into, then cut to the count found; a failed search leaves it empty.
bool NavMeshAgent::Repath() {
  NavigationWorld& nav = Nav(*this);
  path_.assign(kMaxPath, 0);
  int n = 0;
  dtQueryFilter filter;
  Vec3 pos = transform().position();
  dtStatus st =
      nav.query()->findPath(ref_, endRef_, &pos.x, &end_.x, &filter, path_.data(), &n, kMaxPath);
  path_.resize(dtStatusFailed(st) ? 0 : n);
  if (path_.empty()) return false;
  // Out of reach: the agent goes as near as it can.
  if (path_.back() != endRef_) {
    float p[3];
    // Moves the end into the last polygon reached, so that the end and the corridor agree for
    // Corners. destination_ stays, so ArrivedAt still recognises the target.
    nav.query()->closestPointOnPoly(path_.back(), &end_.x, p, nullptr);
    end_ = {p[0], p[1], p[2]};
    endRef_ = path_.back();
  }
  return true;
}

// Fills `out` with the turning points and returns the length from `pos`: from (0,0,0) by (3,0,0)
// to (3,0,4) gives 3 + 4 = 7.
float NavMeshAgent::Corners(Vec3 pos, std::vector<Vec3>& out) {
  out.clear();
  float pts[32 * 3];
  int count = 0;
  Nav(*this).query()->findStraightPath(&pos.x, &end_.x, path_.data(), int(path_.size()), pts,
                                       nullptr, nullptr, &count, 32);
  float len = 0;
  Vec3 prev = pos;
  for (int i = 0; i < count; ++i) {
    Vec3 c{pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]};
    len += Distance(prev, c);
    out.push_back(c);
    prev = c;
  }
  if (count == 32) len += Distance(prev, end_);  // the rest as the crow flies
  return len;
}

void NavMeshAgent::Step(float dt) {
  Transform& t = transform();
  Vec3 pos = t.position();
  // The velocity below is divided by dt, so a frame without time must end here.
  if (!hasPath_ || dt <= 0) {
    velocity_ = {};
    lastPos_ = pos;
    placed_ = true;
    return;
  }
  NavigationWorld& nav = Nav(*this);
  if (!nav.Ensure()) {
    ResetPath();
    return;
  }
  // Moved by someone else, or the mesh was replaced: find the way again from here.
  if (!placed_ || !(pos == lastPos_) || generation_ != nav.generation()) {
    if (generation_ != nav.generation()) {
      dtQueryFilter filter;
      dtPolyRef end = 0;
      float p[3];
      nav.query()->findNearestPoly(&destination_.x, kExtents, &filter, &end, p);
      endRef_ = end;
      end_ = {p[0], p[1], p[2]};
    }
    // Locate comes before Repath because it sets ref_, where the search starts, and records the
    // generation, so the next frame does not search again for the same reason.
    if (!Locate(pos) || !endRef_ || !Repath()) {
      ResetPath();
      return;
    }
  }
  // Keep the corridor starting at the polygon the agent is on.
  auto at = std::find(path_.begin(), path_.end(), ref_);
  // The last move may have slid onto a polygon outside the corridor, which then needs a new
  // search. Otherwise the polygons already passed are dropped.
  if (at == path_.end()) {
    if (!Repath()) {
      ResetPath();
      return;
    }
  } else {
    path_.erase(path_.begin(), at);
  }

  // Standing on the mesh's surface; settling onto it is no motion.
  dtQueryFilter filter;
  if (float h; dtStatusSucceed(nav.query()->getPolyHeight(ref_, &pos.x, &h))) pos.y = h;
  std::vector<Vec3>& corners = corners_;
  remaining_ = Corners(pos, corners);
  // At speed 3.5 and dt 0.02 a frame allows 0.07, but with 0.55 left and a stopping distance of
  // 0.5 only 0.05 is spent.
  float budget = std::min(speed * dt, std::max(0.f, remaining_ - stoppingDistance));
  Vec3 start = pos;
  for (size_t i = 0; i < corners.size() && budget > 1e-6f; ++i) {
    Vec3 to = corners[i] - pos;
    float d = to.magnitude();
    // The first corner is usually the agent's own position; skipping it also avoids dividing by a
    // zero length.
    if (d < 1e-4f) continue;
    float stepLen = std::min(budget, d);
    Vec3 goal = pos + to * (stepLen / d);
    float result[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    if (dtStatusFailed(nav.query()->moveAlongSurface(ref_, &pos.x, &goal.x, &filter, result,
                                                     visited, &nvisited, 16)) ||
        nvisited == 0)
      break;
    ref_ = visited[nvisited - 1];
    float h = result[1];
    if (dtStatusSucceed(nav.query()->getPolyHeight(ref_, result, &h))) result[1] = h;
    Vec3 moved{result[0], result[1], result[2]};
    // Only the floor-plan part is charged: a move of 0.04 across and 0.03 up costs 0.04.
    budget -= Distance(Vec3{pos.x, 0, pos.z}, Vec3{moved.x, 0, moved.z});
    pos = moved;
    if (stepLen < d - 1e-4f) break;  // the corner is not reached this frame
  }
  t.SetPosition(pos);
  // Read back rather than copied from pos, since the next Step compares exactly and a digit lost
  // in the transform would look like someone else's move.
  lastPos_ = t.position();
  placed_ = true;
  velocity_ = (pos - start) / dt;
  remaining_ = std::max(0.f, remaining_ - Distance(start, pos));
  Vec3 flat{velocity_.x, 0, velocity_.z};
  // The threshold is a square, so below 0.001 units per second there is no heading to turn to. At
  // 120 degrees per second a 0.02 s frame turns at most 2.4.
  if (updateRotation && flat.sqrMagnitude() > 1e-6f)
    t.SetRotation(RotateTowards(t.rotation(), LookRotation(flat), angularSpeed * dt));
}

WH_COMPONENT(NavMeshAgent) {
  t.Field("speed", &NavMeshAgent::speed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Op("MoveTo", &NavMeshAgent::MoveTo)
      .Op("Stop", &NavMeshAgent::ResetPath);
}

}  // namespace wh
