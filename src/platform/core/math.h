#pragma once
// Vectors, quaternions and the angle helpers game code uses. Left-handed, +Y up, +Z forward,
// angles in degrees; Euler (pitch x, yaw y, roll z) applies roll, then pitch, then yaw.
#include <cmath>
#include <string>

namespace wh {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;
constexpr float kEpsilon = 1e-5f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2 operator/(float s) const { return {x / s, y / s}; }
  bool operator==(const Vec2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  Vec2 normalized() const;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  bool operator==(const Vec3&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vec3 normalized() const;
  bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};
inline Vec3 operator*(float s, Vec3 v) {
  return v * s;
}
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Distance(Vec3 a, Vec3 b);
Vec3 Scale(Vec3 a, Vec3 b);
// Angle between two vectors in degrees, 0..180.
float Angle(Vec3 a, Vec3 b);
Vec3 Lerp(Vec3 a, Vec3 b, float t);  // t clamped to 0..1
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vec4&) const = default;
};
using Color = Vec4;  // r g b a in x y z w

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  Quat operator*(Quat o) const;
  Vec3 operator*(Vec3 v) const;
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  // Euler angles read back in [0, 360).
  Vec3 eulerAngles() const;
  bool operator==(const Quat&) const = default;
};
Quat Euler(float pitch, float yaw, float roll);
inline Quat Euler(Vec3 e) {
  return Euler(e.x, e.y, e.z);
}
Quat AngleAxis(float degrees, Vec3 axis);
// The rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());
// Rotates `from` towards `to` by at most maxDegrees.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// Angle in degrees between two rotations, 0..180.
float Angle(Quat a, Quat b);
float Dot(Quat a, Quat b);
Quat Slerp(Quat a, Quat b, float t);  // t clamped to 0..1

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float LerpF(float a, float b, float t);  // t clamped to 0..1
float MoveTowardsF(float current, float target, float maxDelta);
// Shortest signed difference from a to b in degrees, -180..180.
float DeltaAngle(float a, float b);
// Rounds to the nearest integer; exact halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfToEven(float v);
bool Approximately(float a, float b, float eps = kEpsilon);

std::string ToString(Vec3 v);

}  // namespace wh
