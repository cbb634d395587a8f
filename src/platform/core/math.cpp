/*
 * Implements the vector, quaternion and angle helpers as plain functions without shared state.
 * Degenerate input gets a fixed answer instead of a division by zero: short vectors normalize to
 * zero, and a zero quaternion to the identity. Rotations are built from AngleAxis and quaternion
 * products, while LookRotation goes through a matrix. RotateTowards measures with Angle and then
 * moves with Slerp.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cstdio>

namespace wh {

Vec2 Vec2::normalized() const {
  float m = magnitude();
  // At a length of kEpsilon or less the direction is mostly rounding noise, so the result is the
  // zero vector, not a unit one. Callers that need a direction must check for it.
  return m > kEpsilon ? *this / m : Vec2{};
}

Vec3 Vec3::normalized() const {
  float m = magnitude();
  return m > kEpsilon ? *this / m : Vec3{};
}

float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Distance(Vec3 a, Vec3 b) {
  return (a - b).magnitude();
}
Vec3 Scale(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

float Angle(Vec3 a, Vec3 b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-12f) return 0;
  // Rounding can put the cosine of parallel vectors just past 1, where acos gives NaN, hence the
  // clamp.
  return std::acos(Clamp(Dot(a, b) / d, -1, 1)) * kRad2Deg;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * Clamp01(t);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float m = d.magnitude();
  // Returning the target itself ends the motion exactly on it, without overshoot: from 0 to 10 by
  // 4, the steps are 4, 8, 10.
  if (m <= maxDelta || m < kEpsilon) return target;
  return current + d / m * maxDelta;
}

// In a product a * b, b is applied first, then a. The order matters, as rotations do not commute
// in general.
Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates without building a matrix: t is twice q cross v, and the result is v + w*t + q cross t.
// This holds for unit quaternions only.
Vec3 Quat::operator*(Vec3 v) const {
  Vec3 q{x, y, z};
  Vec3 t = Cross(q, v) * 2.f;
  return v + t * w + Cross(q, t);
}

Quat Quat::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0) a += 360.f;
  // A tiny negative angle plus 360 rounds to exactly 360 in float, so it is folded to 0 to keep
  // the range half open.
  if (a >= 360.f) a -= 360.f;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of yaw * pitch * roll (Y, then X, then Z as matrices applied right to left).
  float sinPitch = 2.f * (w * x - y * z);
  float pitch, yaw, roll;
  // With pitch at 90 degrees up or down, yaw and roll turn about the same axis and cannot be told
  // apart. The whole turn is given to yaw and roll is set to 0. The test also keeps asin within
  // its domain.
  if (std::fabs(sinPitch) > 0.99999f) {
    pitch = std::copysign(90.f, sinPitch);
    yaw = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * kRad2Deg;
    roll = 0;
  } else {
    pitch = std::asin(sinPitch) * kRad2Deg;
    yaw = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * kRad2Deg;
    roll = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * kRad2Deg;
  }
  return {Wrap360(pitch), Wrap360(yaw), Wrap360(roll)};
}

Quat AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Euler(float pitch, float yaw, float roll) {
  return AngleAxis(yaw, Vec3::up()) * AngleAxis(pitch, Vec3::right()) *
         AngleAxis(roll, Vec3::forward());
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrMagnitude() < 0.5f) return Quat::identity();
  Vec3 r = Cross(up, f);
  if (r.sqrMagnitude() < 1e-8f) r = Cross(Vec3::forward(), f);  // looking straight up or down
  // Reached when up gives no side vector and forward lies along the Z axis too, for instance when
  // both arguments are (0, 0, 1).
  if (r.sqrMagnitude() < 1e-8f) r = Vec3::right();
  r = r.normalized();
  Vec3 u = Cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch finds one component from a square root and divides by s, four times that
  // component. Choosing by the trace, or else the largest diagonal entry, keeps s well away from
  // 0. For the identity the trace is 3, so s is 4 and w is 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float Dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Angle(Quat a, Quat b) {
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.f);
  // The absolute dot product treats q and -q as the same rotation. Near 1, acos of a float is too
  // coarse to use, so rotations less than about 0.16 degrees apart count as equal.
  return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * kRad2Deg;
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // Negating all four components leaves the rotation the same but puts b on the near side, so the
  // blend takes the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(th) close to 0, and dividing by it would blow up the weights.
  // A straight blend, normalized, is close enough here.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle < 1e-4f) return to;
  // The allowed part of the whole angle becomes the blend factor: 30 of 90 degrees gives t = 1/3.
  // The cap at 1 stops it at the target.
  return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
  return Clamp(v, 0.f, 1.f);
}
float LerpF(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float MoveTowardsF(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}
float DeltaAngle(float a, float b) {
  // From 350 to 10 the raw difference is -340, and adding 360 gives 20, the short way round.
  float d = std::fmod(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}
int RoundHalfToEven(float v) {
  double f = std::floor(static_cast<double>(v));
  double frac = static_cast<double>(v) - f;
  // The fraction counts up from the floor, also below zero: -2.5 has floor -3 and fraction 0.5,
  // and as -3 is odd it goes up to -2.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  return static_cast<int>(f);
}
bool Approximately(float a, float b, float eps) {
  return std::fabs(a - b) <= eps;
}

std::string ToString(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

}  // namespace wh
