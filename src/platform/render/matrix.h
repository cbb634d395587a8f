#pragma once
// 4x4 matrices for drawing (column-major, as OpenGL reads them).
#include "platform/core/math.h"

namespace wh {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  Vec3 MulPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  Vec3 MulDir(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
            at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
  }
  // Translation, then rotation, then scale applied to a point: T * R * S.
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s) {
    Mat4 o;
    Vec3 cols[3] = {r * Vec3{s.x, 0, 0}, r * Vec3{0, s.y, 0}, r * Vec3{0, 0, s.z}};
    for (int c = 0; c < 3; ++c) {
      o.at(0, c) = cols[c].x;
      o.at(1, c) = cols[c].y;
      o.at(2, c) = cols[c].z;
    }
    o.at(0, 3) = t.x;
    o.at(1, 3) = t.y;
    o.at(2, 3) = t.z;
    return o;
  }
  // The world-to-camera matrix of a camera at `pos` turned by `rot` (no scale).
  static Mat4 View(Vec3 pos, Quat rot) {
    Mat4 o;
    Vec3 axes[3] = {rot * Vec3::right(), rot * Vec3::up(), rot * Vec3::forward()};
    for (int r = 0; r < 3; ++r) {
      o.at(r, 0) = axes[r].x;
      o.at(r, 1) = axes[r].y;
      o.at(r, 2) = axes[r].z;
      o.at(r, 3) = -Dot(axes[r], pos);
    }
    return o;
  }
  // Left-handed perspective: the camera looks along +Z; depth maps near..far to -1..1.
  static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    Mat4 o;
    float f = 1.f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    o.at(0, 0) = f / aspect;
    o.at(1, 1) = f;
    o.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    o.at(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
    o.at(3, 2) = 1;
    o.at(3, 3) = 0;
    return o;
  }
  // Inverse transpose of the upper 3x3, for normals (column-major 3x3 in out[9]).
  void NormalMatrix(float out[9]) const {
    float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    float k = std::fabs(det) > 1e-12f ? 1.f / det : 0.f;
    // inverse = adj^T / det; its transpose is the cofactor matrix / det.
    float cof[3][3] = {{A, B, C}, {D, E, F}, {G, H, I}};
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) out[col * 3 + row] = cof[row][col] * k;
  }
};

}  // namespace wh
