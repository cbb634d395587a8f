// soundgen: synthesises the game's sounds and writes them as 44.1 kHz 16-bit mono WAV files.
//
//   soundgen OUTDIR [NAME...]     (no names: every sound)
//
// Everything is made from noise, resonators and oscillators with a fixed seed per sound, so the
// same build always writes the same files. The recipes below are the sound design: contact
// sounds excite banks of decaying modes (wood, metal, bodies), creaks are stick-slip pulse
// trains through those banks, voices are pulse trains or noise through formant filters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// N turns seconds into samples at this rate, and WriteWav puts it in the header. The loop recipes
// need N of their length to be exactly the period their tones fit, so check them if you change it:
// 8 s is 352800 samples here.
constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;
using Buf = std::vector<float>;

// Rounds to the nearest sample, so N(0.0015) is 66.15 + 0.5, cut to 66. Give it zero or more:
// recipes use the result as a buffer size or an offset.
int N(double seconds) {
  return int(seconds * kRate + 0.5);
}

// A 64-bit xorshift generator, passed by reference through a whole recipe. Each draw moves the
// shared state on, so adding, removing or reordering a draw changes the noise that follows it in
// that sound. A zero state would stay zero, which is why the seed gets a constant added: seed 0
// still starts from a usable value.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 16);
  }
  // 24 random bits fit a float exactly, so the largest result is 0xFFFFFF / 0x1000000, just under
  // 1. Whisper relies on this when it scales the value to pick one of three consonants.
  float uni() { return float(next() & 0xFFFFFF) / float(0x1000000); }  // 0..1
  float bi() { return uni() * 2.f - 1.f; }                             // -1..1
  float range(float a, float b) { return a + (b - a) * uni(); }
  // `amount` is a fraction either way: vary(100, 0.08) gives 92 to 108.
  float vary(float v, float amount) { return v * (1.f + amount * bi()); }
};

// ---- filters ----

// Audio EQ cookbook biquads.
struct Biquad {
  // The defaults pass the signal through unchanged. z1 and z2 are the filter's memory between
  // samples, so one Biquad must be fed a single signal in order.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  float operator()(float x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return float(y);
  }
  // Any `kind` other than 0 or 1 gives a band pass. `q` must be above zero because `al` divides by
  // it.
  static Biquad Make(int kind, double f, double q) {
    // The upper limit is 0.45 * 44100 = 19845 Hz, below half the sample rate, so sin(w) stays
    // positive and so does `al` for a positive `q`.
    f = std::clamp(f, 10.0, kRate * 0.45);
    double w = kTau * f / kRate, c = std::cos(w), al = std::sin(w) / (2 * q);
    Biquad b;
    double a0 = 1 + al;
    if (kind == 0) {  // low pass
      b.b0 = (1 - c) / 2, b.b1 = 1 - c, b.b2 = (1 - c) / 2;
    } else if (kind == 1) {  // high pass
      b.b0 = (1 + c) / 2, b.b1 = -(1 + c), b.b2 = (1 + c) / 2;
    } else {  // band pass, 0 dB at the centre
      b.b0 = al, b.b1 = 0, b.b2 = -al;
    }
    // Dividing by a0 here lets operator() work without a division per sample.
    b.b0 /= a0, b.b1 /= a0, b.b2 /= a0;
    b.a1 = -2 * c / a0, b.a2 = (1 - al) / a0;
    return b;
  }
};
Biquad LP(double f, double q = 0.707) {
  return Biquad::Make(0, f, q);
}
Biquad HP(double f, double q = 0.707) {
  return Biquad::Make(1, f, q);
}
Biquad BP(double f, double q = 1) {
  return Biquad::Make(2, f, q);
}

// Both arguments are copies: the caller's buffer is untouched and the filter memory given in is
// not updated. The result has the input's length, so ringing past the end is cut off. To carry
// filter state across several passes, call the Biquad directly, as the wind loops do.
Buf Filter(Buf b, Biquad f) {
  for (float& x : b) x = f(x);
  return b;
}

// ---- building blocks ----

void Mix(Buf& dst, const Buf& src, double at, float gain = 1.f) {
  int o = N(at);
  // The target grows to fit, so recipes can start from an empty `out` and let each layer extend
  // it. `at` must not be negative, as the offset is converted to an unsigned size.
  if (dst.size() < size_t(o) + src.size()) dst.resize(size_t(o) + src.size(), 0.f);
  for (size_t i = 0; i < src.size(); ++i) dst[o + i] += src[i] * gain;
}

// A burst of noise: `attack` seconds up, then an exponential fall with time constant `tau`.
Buf Burst(Rng& r, double attack, double tau, double len = -1) {
  // Seven time constants bring the fall to exp(-7), about 0.0009 or -61 dB, so the end is
  // inaudible. For attack 0.001 and tau 0.004 that is 0.029 s. An explicit shorter `len` cuts the
  // fall early instead.
  if (len < 0) len = attack + tau * 7;
  Buf b(N(len));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    // With an attack of zero the first branch is not taken, so nothing is divided by zero.
    double env = t < attack ? t / attack : std::exp(-(t - attack) / tau);
    b[i] = float(r.bi() * env);
  }
  return b;
}

// `decay` is a 60 dB fall time, unlike Burst's `tau`, which is the time to fall to 1/e.
struct Mode {
  float freq, decay, gain;  // Hz, seconds to fall 60 dB, level
};

// A bank of two-pole resonators, each ringing at one mode of the struck body.
Buf Modal(const Buf& excite, const std::vector<Mode>& modes, double tail) {
  // The extra `tail` seconds let the modes ring on after the excitation stops. A mode whose decay
  // is longer than the tail is cut while still sounding.
  Buf out(excite.size() + size_t(N(tail)), 0.f);
  for (const Mode& m : modes) {
    double w = kTau * m.freq / kRate;
    // Modes from 0.48 * 44100 = 21168 Hz up are left out, as they sit too close to half the sample
    // rate. Pitch shifts and Vary can push a mode up there.
    if (w >= kTau * 0.48) continue;
    // 6.9078 is ln(1000), so after `decay` seconds the factor rr has multiplied up to 1/1000,
    // which is -60 dB. A decay of 0.1 s is 4410 samples and gives rr of about 0.9984.
    double rr = std::exp(-6.9078 / (m.decay * kRate));
    // Scaling by sin(w) cancels the resonator's own 1/sin(w) gain, so a single unit impulse rings
    // at about `gain` whatever the frequency.
    double c1 = 2 * rr * std::cos(w), c2 = -rr * rr, g = std::sin(w) * m.gain;
    double y1 = 0, y2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      double x = i < excite.size() ? excite[i] : 0.0;
      double y = g * x + c1 * y1 + c2 * y2;
      // The older value must be saved before y1 is overwritten.
      y2 = y1, y1 = y;
      out[i] += float(y);
    }
  }
  return out;
}

// Works on a copy, so shared tables such as kFloor and kDoor keep their values. Decays are left
// alone; two draws are used per mode.
std::vector<Mode> Vary(std::vector<Mode> modes, Rng& r, float freqAmount, float gainAmount) {
  for (Mode& m : modes) {
    m.freq = r.vary(m.freq, freqAmount);
    m.gain = r.vary(m.gain, gainAmount);
  }
  return modes;
}

// Stick-slip friction: a train of small slips whose rate (Hz) and strength follow the given
// curves over `len` seconds, with a little jitter on each period. Fed through a body, it creaks.
Buf StickSlip(Rng& r, double len, const std::function<double(double)>& rate,
              const std::function<double(double)>& level, float jitter = 0.06f) {
  Buf b(N(len), 0.f);
  // `rate` and `level` are called with progress from 0 to 1, not seconds. The curves given to
  // Tone, Sine and Envelope get seconds, so a curve can't be moved between them unchanged.
  double t = 0;
  while (t < len) {
    size_t i = size_t(t * kRate);
    // N may round the length down, so a slip just before `len` can land one sample past the
    // buffer.
    if (i >= b.size()) break;
    double a = level(t / len) * (1.0 + 0.3 * r.bi());
    b[i] += float(a);
    // The half-size kick back on the next sample takes out part of each slip's low-frequency
    // content, leaving a sharper click.
    if (i + 1 < b.size()) b[i + 1] -= float(a * 0.5);
    // The 2 Hz floor keeps time moving forward if a curve falls to zero or below. `jitter` must
    // stay under 1 for the same reason. At 160 Hz and 0.06 jitter the period is 6.25 ms, give or
    // take 0.375 ms.
    double hz = std::max(2.0, rate(t / len));
    t += (1.0 / hz) * (1.0 + jitter * r.bi());
  }
  return b;
}

// Band-limited sawtooth-like tone with a time-varying pitch; `bright` sets the fall-off of the
// harmonics (1 = sawtooth).
Buf Tone(double len, const std::function<double(double)>& freq, double bright = 1.0,
         double maxHz = 6000, double phase0 = 0) {
  Buf b(N(len));
  double ph = phase0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double f = freq(t);
    // Phase is summed step by step rather than computed as frequency times time, so a gliding
    // pitch has no jumps in the wave.
    ph += kTau * f / kRate;
    // Wrapping keeps the phase small enough for precise sines. Removing whole turns is harmless
    // because the harmonic numbers are integers.
    if (ph > kTau * 1e6) ph = std::fmod(ph, kTau);
    // Harmonics above maxHz are dropped, which avoids aliasing. At 987.8 Hz with a 7000 Hz limit
    // there are 7; if the pitch rises past 1000 Hz the count falls to 6. The fundamental is kept
    // even if it is above the limit, and 60 is the cap on cost.
    int k = std::max(1, int(maxHz / std::max(f, 1.0)));
    double s = 0;
    for (int h = 1; h <= std::min(k, 60); ++h) s += std::sin(h * ph) / std::pow(h, bright);
    b[i] = float(s * 0.5);
  }
  return b;
}

// As in Tone, the phase is accumulated so that pitch drops and bends stay smooth. The curve gets
// seconds and the peak level is 1.
Buf Sine(double len, const std::function<double(double)>& freq) {
  Buf b(N(len));
  double ph = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    ph += kTau * freq(double(i) / kRate) / kRate;
    b[i] = float(std::sin(ph));
  }
  return b;
}

// Multiplies in place, so several calls stack. Time starts at the buffer's first sample, not at
// where the layer is later mixed in.
void Envelope(Buf& b, const std::function<double(double)>& env) {
  for (size_t i = 0; i < b.size(); ++i) b[i] *= float(env(double(i) / kRate));
}

// Schroeder reverb: four damped combs and two all-passes; `size` scales the delays.
Buf Reverb(const Buf& in, double rt60, float mix, double size = 1.0, double damp = 0.3,
           double tail = -1) {
  // By default the output grows by a full reverb time. Passing 0 keeps the input's length, which
  // the loop recipes depend on for slicing.
  if (tail < 0) tail = rt60;
  Buf out(in.size() + size_t(N(tail)), 0.f);
  Buf wet(out.size(), 0.f);
  const double combs[] = {0.0297, 0.0371, 0.0411, 0.0437};
  for (double d : combs) {
    int len = std::max(1, N(d * size));
    // Chooses the feedback so that repeated passes lose 60 dB in `rt60` seconds. A 0.0297 s delay
    // with rt60 of 0.6 gives 10^-0.1485, about 0.71. `rt60` must be above zero.
    double g = std::pow(10.0, -3.0 * (d * size) / rt60);
    Buf line(size_t(len), 0.f);
    double lp = 0;
    // The line is a ring exactly as long as the delay: slot p holds what was written `len` samples
    // ago, so it must be read before it is overwritten.
    for (size_t i = 0, p = 0; i < out.size(); ++i, p = (p + 1) % size_t(len)) {
      double x = i < in.size() ? in[i] : 0.0;
      double y = line[p];
      // A one-pole low pass inside the feedback path, so high frequencies die sooner with each
      // pass. `damp` belongs between 0 (no damping) and below 1.
      lp = y * (1 - damp) + lp * damp;
      line[p] = float(x + lp * g);
      wet[i] += float(y * 0.25);
    }
  }
  for (double d : {0.005, 0.0017}) {
    int len = std::max(1, N(d * size));
    Buf line(size_t(len), 0.f);
    for (size_t i = 0, p = 0; i < out.size(); ++i, p = (p + 1) % size_t(len)) {
      double x = wet[i], y = line[p];
      line[p] = float(x + y * 0.5);
      wet[i] = float(y - x * 0.5);
    }
  }
  // The dry part stops at the input's end and only the wet part runs on into the tail.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (i < in.size() ? in[i] * (1 - mix) : 0.f) + wet[i] * mix * 1.5f;
  return out;
}

// Dividing by tanh(drive) maps an input of 1 back to 1 while quieter parts are lifted. The effect
// depends on the level going in, so recipes apply it after mixing their layers and before Finish.
// `drive` must not be zero.
void Drive(Buf& b, float drive) {
  for (float& x : b) x = std::tanh(x * drive) / std::tanh(drive);
}

// Peak to `db` dBFS, a short fade at both ends against clicks, and the silent end trimmed.
void Finish(Buf& b, double db, double fadeOut = 0.02) {
  // Call this last in a one-shot sound: the peak has to be measured after filters, drive and
  // reverb have changed it. Don't use it on a seamless loop, as the trim and fades would break the
  // join.
  float peak = 0;
  for (float x : b) peak = std::max(peak, std::fabs(x));
  // An empty or fully silent buffer is left as it is, which avoids dividing by a zero peak.
  if (peak <= 0) return;
  // A `db` of -6 gives a peak of about 0.501.
  float g = float(std::pow(10.0, db / 20.0) / peak);
  for (float& x : b) x *= g;
  size_t end = b.size();
  while (end > 0 && std::fabs(b[end - 1]) < 5e-4f) --end;  // -66 dB
  // At least one sample is kept, so the fades below have something to index.
  b.resize(std::max<size_t>(end, 1));
  // Both fades are limited to the buffer length. The first and last samples are multiplied by
  // zero; the fade in is 44 samples long.
  int fi = std::min<int>(N(0.001), int(b.size()));
  for (int i = 0; i < fi; ++i) b[i] *= float(i) / float(fi);
  int fo = std::min<int>(N(fadeOut), int(b.size()));
  for (int i = 0; i < fo; ++i) b[b.size() - 1 - i] *= float(i) / float(fo);
}

// ---- the sounds ----

const std::vector<Mode> kFloor = {{92, 0.10f, 1.0f},  {178, 0.08f, 0.7f}, {263, 0.07f, 0.55f},
                                  {405, 0.05f, 0.4f}, {617, 0.04f, 0.3f}, {981, 0.03f, 0.18f},
                                  {1590, 0.02f, 0.1f}};

// One recipe for both walkers. `heavy` lowers the pitch, lengthens the ring, adds a drag and moves
// the heel from 5 ms to 160 ms into the file, which matters when lining the sound up with an
// animation.
Buf Footstep(Rng& r, bool heavy) {
  Buf out;
  float low = heavy ? 0.78f : 1.f;
  std::vector<Mode> floor = Vary(kFloor, r, 0.08f, 0.3f);
  for (Mode& m : floor) {
    // With `heavy` the lowest mode goes from about 92 Hz to 72 Hz and its decay from 0.10 s to
    // 0.15 s.
    m.freq *= low;
    if (heavy) m.decay *= 1.5f;
  }
  if (heavy) {
    // The old woman's shoes drag before they land.
    Buf drag = Filter(Burst(r, 0.12, 0.05, 0.22), BP(r.range(900, 1400), 0.8));
    // The angle is 60 radians a second, so the drag flutters about 9.5 times a second between
    // silence and full level.
    Envelope(drag, [](double t) { return 0.5 + 0.5 * std::sin(t * 60); });
    Mix(out, drag, 0, 0.12f);
  }
  double heel = heavy ? 0.16 : 0.005;
  Buf hit = Filter(Burst(r, 0.0015, heavy ? 0.009 : 0.006), LP(heavy ? 1100 : 1500));
  // The heel time is passed to each later layer as its base, so moving `heel` moves the whole step
  // but leaves the drag at the start.
  Mix(out, Modal(hit, floor, 0.3), heel, 1.f);
  Buf thump = Sine(0.12, [&](double t) { return (heavy ? 75 : 95) - 40 * t; });
  Envelope(thump, [](double t) { return std::exp(-t / 0.03); });
  Mix(out, thump, heel, heavy ? 0.5f : 0.25f);
  // Toe contact, brighter and weaker.
  Buf toe = Filter(Burst(r, 0.001, 0.004), HP(700));
  // The already varied floor is varied again by a smaller amount, so the toe sounds like the same
  // board hit in a slightly different spot.
  Mix(out, Modal(toe, Vary(floor, r, 0.05f, 0.3f), 0.2), heel + r.range(0.06, 0.1), 0.45f);
  Buf scuff = Filter(Burst(r, 0.01, 0.02), BP(r.range(2200, 3200), 0.7));
  Mix(out, scuff, heel + 0.01, 0.08f);
  // The draw comes from the sound's own seed, so a given file either has the creak on each build
  // or lacks it.
  if (r.uni() < 0.5f) {  // a loose board answers now and then
    Buf slip = StickSlip(
        r, 0.12, [](double) { return 160; }, [](double x) { return std::sin(x * 3.14); });
    Mix(out, Modal(slip, {{870, 0.05f, 0.5f}, {1330, 0.04f, 0.3f}}, 0.1), heel + 0.04, 0.1f);
  }
  out = Filter(out, LP(heavy ? 3500 : 5000));
  out = Reverb(out, 0.35, 0.12, 0.8, 0.4, 0.25);
  Finish(out, heavy ? -3 : -6);
  return out;
}

// Steps on the other floors, from the same heel-and-toe timing as the boards above.
enum class Floor { Tiles, Carpet, Stone, Outside };

// The heel, toe, drag and thump are prepared first, then one case builds the surface, adds its
// room and calls Finish. A new Floor value needs its own case with its own Finish; without one the
// result would hold the drag at most.
Buf FloorStep(Rng& r, bool heavy, Floor floor) {
  Buf out;
  double heel = heavy ? 0.16 : 0.005, toe = heel + r.range(0.06, 0.1);
  if (heavy) {  // her drag before the foot lands, as on the boards
    Buf drag = Filter(Burst(r, 0.12, 0.05, 0.22), BP(r.range(900, 1400), 0.8));
    Envelope(drag, [](double t) { return 0.5 + 0.5 * std::sin(t * 60); });
    Mix(out, drag, 0, floor == Floor::Carpet ? 0.05f : 0.12f);
  }
  Buf thump = Sine(0.12, [&](double t) { return (heavy ? 70 : 90) - 40 * t; });
  Envelope(thump, [](double t) { return std::exp(-t / 0.03); });
  switch (floor) {
    case Floor::Tiles: {
      // A hard heel click that rings short and bright, and a hollow echo off the tiled walls.
      std::vector<Mode> tile =
          Vary({{1850, 0.03f, 1.f}, {2720, 0.025f, 0.7f}, {4100, 0.02f, 0.5f}, {610, 0.04f, 0.3f}},
               r, 0.06f, 0.3f);
      // A burst of about a millisecond, high-passed, puts little energy into the low modes, so the
      // click stays hard.
      Mix(out, Modal(Filter(Burst(r, 0.0004, 0.0015), HP(900)), tile, 0.08), heel, 1.f);
      Mix(out, thump, heel, 0.2f);
      Mix(out, Modal(Filter(Burst(r, 0.0003, 0.001), HP(1500)), Vary(tile, r, 0.04f, 0.3f), 0.05),
          toe, 0.5f);
      out = Reverb(out, 0.6, 0.22f, 0.7, 0.2, 0.35);
      Finish(out, heavy ? -4 : -7);
      break;
    }
    case Floor::Carpet: {
      // Soft: the thump and a muffled brush of fibres, almost no ring.
      Mix(out, thump, heel, 1.f);
      Mix(out, Filter(Filter(Burst(r, 0.01, 0.03), LP(700)), HP(80)), heel, 0.6f);
      Mix(out, Filter(Burst(r, 0.02, 0.04), BP(r.range(500, 800), 0.6)), toe, 0.12f);
      // Two low passes in a row fall off twice as steeply as one. No reverb follows, so the step
      // stays close and dry.
      out = Filter(Filter(out, LP(900)), LP(900));
      Finish(out, heavy ? -6 : -10);
      break;
    }
    case Floor::Stone: {
      // A dull knock on stone with grit crunching under the sole, in the cellar's echo.
      std::vector<Mode> stone =
          Vary({{140, 0.05f, 1.f}, {330, 0.04f, 0.6f}, {760, 0.03f, 0.35f}}, r, 0.08f, 0.3f);
      Mix(out, Modal(Filter(Burst(r, 0.001, 0.004), LP(2500)), stone, 0.1), heel, 1.f);
      Mix(out, thump, heel, 0.4f);
      // Fourteen separate grains, with centres from 2500 to 6000 Hz, fall within 90 ms of the
      // heel; being short and narrow they are heard as grit rather than hiss.
      for (int g = 0; g < 14; ++g)
        Mix(out, Filter(Burst(r, 0.0002, 0.0012), BP(r.range(2500, 6000), 2)),
            heel + r.range(0.0, 0.09), r.range(0.1f, 0.35f));
      out = Reverb(out, 1.1, 0.3f, 1.3, 0.35, 0.6);
      Finish(out, heavy ? -3 : -6);
      break;
    }
    case Floor::Outside: {
      // Gravel and damp earth: a crunch of many small stones, no room around it.
      Mix(out, thump, heel, 0.35f);
      int grains = heavy ? 60 : 45;
      for (int g = 0; g < grains; ++g) {
        // The power above 1 crowds grains towards the start: a draw of 0.5 gives 0.33, so that
        // grain lands 43 ms after the heel instead of 65 ms.
        double at = heel + 0.13 * std::pow(r.uni(), 1.6);
        Mix(out, Filter(Burst(r, 0.0002, r.range(0.0008f, 0.003f)), BP(r.range(1500, 5500), 1.5)),
            at, r.range(0.15f, 0.5f));
      }
      out = Filter(out, LP(7000));
      Finish(out, heavy ? -4 : -8);
      break;
    }
  }
  return out;
}

Buf Latch(Rng& r, float pitch = 1.f) {
  std::vector<Mode> metal = {{2300 * pitch, 0.035f, 1.f},
                             {3710 * pitch, 0.025f, 0.7f},
                             {5230 * pitch, 0.018f, 0.5f},
                             {640 * pitch, 0.05f, 0.4f},
                             {1120 * pitch, 0.04f, 0.4f}};
  return Modal(Filter(Burst(r, 0.0003, 0.0008), HP(1500)), Vary(metal, r, 0.04f, 0.2f), 0.12);
}

// Shared by the slam, the rattle and the knock that ends one of the creaks, so a change here is
// heard in those sounds too.
const std::vector<Mode> kDoor = {{76, 0.25f, 1.f},   {131, 0.2f, 0.8f},   {192, 0.16f, 0.6f},
                                 {283, 0.12f, 0.5f}, {434, 0.08f, 0.35f}, {702, 0.05f, 0.2f},
                                 {1150, 0.03f, 0.1f}};

Buf DoorOpen(Rng& r) {
  Buf out;
  Mix(out, Latch(r), 0.0, 0.5f);
  // The hinge: a slip rate gliding up and back with a slow wobble.
  double len = 1.3;
  Buf slip = StickSlip(
      r, len,
      [](double x) {
        // Before the 6% wobble the rate starts at 190 Hz, reaches about 486 Hz at x = 0.6 and ends
        // near 384 Hz.
        return (190 + 260 * std::sin(x * 2.6) + 60 * x) * (1 + 0.06 * std::sin(x * 40));
      },
      [](double x) {
        // Multiplying by 1.05 brings the level to nothing at about 95% of the length, and the min
        // holds it there instead of letting the sine go negative.
        return std::sin(std::min(1.0, x * 1.05) * 3.14159) * (0.7 + 0.3 * std::sin(x * 17));
      });
  std::vector<Mode> panel = {{352, 0.12f, 0.7f},  {618, 0.1f, 0.8f},    {1105, 0.08f, 1.f},
                             {1752, 0.06f, 0.7f}, {2610, 0.05f, 0.45f}, {3900, 0.03f, 0.2f}};
  Mix(out, Modal(slip, panel, 0.3), 0.15, 0.35f);
  Buf air = Filter(Burst(r, 0.5, 0.3, 1.4), LP(320));
  Mix(out, air, 0.1, 0.25f);
  out = Reverb(out, 0.7, 0.2, 1.0, 0.35);
  Finish(out, -4);
  return out;
}

Buf DoorClose(Rng& r) {
  Buf out;
  // The air swells for 0.22 s and the slam comes at 0.25 s, so the rush leads into it. The latch
  // follows 12 ms after the slam and the loose rattle at 0.31 s.
  Buf swoosh = Filter(Burst(r, 0.22, 0.02, 0.26), LP(500));
  Mix(out, swoosh, 0, 0.35f);
  Buf hit = Filter(Burst(r, 0.001, 0.012), LP(800));
  Mix(out, Modal(hit, Vary(kDoor, r, 0.03f, 0.2f), 0.5), 0.25, 1.f);
  Mix(out, Latch(r, 1.1f), 0.262, 0.4f);
  Buf rattle = Filter(Burst(r, 0.001, 0.01), HP(1200));
  Mix(out, Modal(rattle, {{1480, 0.04f, 0.6f}, {2210, 0.03f, 0.5f}}, 0.1), 0.31, 0.15f);
  // Driving before the reverb thickens the slam itself and leaves the room's tail undistorted.
  Drive(out, 1.5f);
  out = Reverb(out, 0.8, 0.25, 1.1, 0.35);
  Finish(out, -2);
  return out;
}

Buf DoorRattle(Rng& r) {
  Buf out;
  // Two shakes of three knocks with a pause between. Each knock is shifted by up to 12 ms and gets
  // its own latch and panel variation, so none repeats exactly.
  const double times[] = {0.0, 0.085, 0.17, 0.44, 0.52, 0.615};
  for (double t : times) {
    double at = t + r.range(0, 0.012);
    Mix(out, Latch(r, r.range(0.95f, 1.05f)), at, r.range(0.6f, 1.f));
    Buf knock = Filter(Burst(r, 0.001, 0.006), LP(1200));
    Mix(out, Modal(knock, Vary(kDoor, r, 0.04f, 0.3f), 0.3), at + 0.004, r.range(0.3f, 0.5f));
  }
  out = Reverb(out, 0.6, 0.18, 1.0, 0.35);
  Finish(out, -3);
  return out;
}

Buf Unlock(Rng& r) {
  Buf out;
  // The key sliding in over the pins.
  Buf scrape = Filter(Burst(r, 0.12, 0.04, 0.2), BP(4200, 1.2));
  Buf pins = StickSlip(
      r, 0.2, [](double x) { return 40 + 30 * x; }, [](double) { return 1.0; }, 0.3f);
  // The pins are mixed into the scrape first, so the 0.35 on the next line applies to both: the
  // pins end up at 0.6 * 0.35 = 0.21.
  Mix(scrape, Modal(pins, {{3300, 0.01f, 1.f}, {5100, 0.008f, 0.7f}}, 0.02), 0, 0.6f);
  Mix(out, scrape, 0, 0.35f);
  Mix(out, Latch(r, 1.4f), 0.26, 0.35f);
  Buf turn = StickSlip(
      r, 0.12, [](double) { return 520; }, [](double x) { return std::sin(x * 3.14); });
  Mix(out, Modal(turn, {{1800, 0.02f, 1.f}, {2900, 0.015f, 0.5f}}, 0.05), 0.32, 0.15f);
  std::vector<Mode> bolt = {{420, 0.09f, 0.8f},
                            {980, 0.06f, 1.f},
                            {1900, 0.05f, 0.7f},
                            {3300, 0.03f, 0.5f},
                            {180, 0.1f, 0.5f}};
  Buf clunk = Filter(Burst(r, 0.0005, 0.003), LP(4000));
  // The bolt at 0.46 s is the loudest layer by gain; the key's scrape, the latch at 0.26 s and the
  // turn at 0.32 s lead up to it.
  Mix(out, Modal(clunk, bolt, 0.25), 0.46, 1.f);
  out = Reverb(out, 0.5, 0.15, 0.9, 0.35);
  Finish(out, -4);
  return out;
}

// Scatters short noise grains over `len` seconds in a number of hand movements, then colours them
// with two bands. `motions` must be at least 1. A late grain can run past `len`, so the result may
// be slightly longer. Levels are left for the caller to set.
Buf Rustle(Rng& r, double len, int motions, float density) {
  Buf grains(N(len), 0.f);
  for (int m = 0; m < motions; ++m) {
    // A movement fills 90% of its share, leaving a short gap before the next. `density` is grains
    // per second of movement: HideRustle's 0.9 s in 2 motions at 420 gives 0.405 s and 170 grains
    // each.
    double start = len * m / motions, dur = len / motions * 0.9;
    int count = int(density * dur);
    for (int i = 0; i < count; ++i) {
      double x = r.uni();
      double at = start + x * dur;
      // Grains near the middle of a movement are loudest, so it swells and dies away.
      double shape = std::sin(x * 3.14159);
      Buf g = Burst(r, 0.0005, r.range(0.002f, 0.008f));
      Mix(grains, g, at, float(shape * r.range(0.2f, 1.f)));
    }
  }
  // Both bands are cut from the same grains, so they move together as one cloth.
  Buf hi = Filter(grains, BP(2600, 0.6)), lo = Filter(grains, BP(850, 0.8));
  Mix(hi, lo, 0, 0.6f);
  return hi;
}

Buf Pickup(Rng& r) {
  Buf out = Rustle(r, 0.22, 1, 260);
  Buf tock = Filter(Burst(r, 0.0005, 0.002), HP(500));
  Mix(out, Modal(tock, {{846, 0.05f, 1.f}, {1452, 0.035f, 0.7f}, {2410, 0.02f, 0.4f}}, 0.15), 0.06,
      0.9f);
  Buf whoomp = Filter(Burst(r, 0.03, 0.04), LP(220));
  Mix(out, whoomp, 0.02, 0.5f);
  out = Reverb(out, 0.4, 0.12, 0.8, 0.4, 0.2);
  Finish(out, -5);
  return out;
}

Buf Impact(Rng& r) {
  Buf out;
  std::vector<Mode> body = {{221, 0.16f, 0.8f},  {523, 0.13f, 1.f},   {1147, 0.1f, 0.8f},
                            {1903, 0.07f, 0.6f}, {3120, 0.05f, 0.4f}, {4410, 0.03f, 0.2f}};
  struct Bounce {
    double at;
    float gain;
  };
  // The gaps shrink from 190 to 120, 65 and 35 ms while the gain roughly halves, like an object
  // settling. The body and floor are varied afresh per bounce to avoid identical copies.
  for (Bounce b : {Bounce{0, 1.f}, {0.19, 0.45f}, {0.31, 0.22f}, {0.375, 0.1f}, {0.41, 0.05f}}) {
    Buf hit = Filter(Burst(r, 0.0005, 0.0025), LP(6000));
    Mix(out, Modal(hit, Vary(body, r, 0.02f, 0.4f), 0.5), b.at, b.gain);
    Buf thud = Filter(Burst(r, 0.001, 0.008), LP(500));
    Mix(out, Modal(thud, Vary(kFloor, r, 0.05f, 0.2f), 0.2), b.at, b.gain * 0.6f);
  }
  out = Reverb(out, 0.7, 0.2, 1.0, 0.35);
  Finish(out, -3);
  return out;
}

Buf ButtonClick(Rng& r) {
  Buf out;
  std::vector<Mode> tick = {{1820, 0.012f, 1.f}, {3480, 0.008f, 0.6f}, {5230, 0.006f, 0.4f}};
  Mix(out, Modal(Filter(Burst(r, 0.0002, 0.0006), HP(2000)), tick, 0.03), 0, 1.f);
  Mix(out, Modal(Filter(Burst(r, 0.0002, 0.0005), HP(2500)), Vary(tick, r, 0.1f, 0.2f), 0.02),
      0.032, 0.35f);
  // The click lasts only some 56 ms before trimming, so the default 20 ms fade would eat into its
  // second tick; 5 ms doesn't.
  Finish(out, -6, 0.005);
  return out;
}

Buf Typing(Rng& r) {
  Buf out;
  std::vector<Mode> key = {
      {2410, 0.016f, 1.f}, {3920, 0.012f, 0.7f}, {6080, 0.008f, 0.5f}, {410, 0.03f, 0.4f}};
  Mix(out, Modal(Filter(Burst(r, 0.0002, 0.0008), HP(1200)), key, 0.03), 0, 1.f);
  Finish(out, -10, 0.005);
  return out;
}

// Draws nothing at random; the parameter is there to fit the Recipe signature.
Buf Reward(Rng&) {
  Buf out;
  const double notes[] = {659.25, 783.99, 987.77, 1318.51};
  // The upper partials are not whole multiples of the note, which is what makes a sum of sines
  // sound like a bell. Entries in the three tables belong together by index.
  const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  const double gains[] = {1.0, 0.35, 0.3, 0.15, 0.1};
  const double decays[] = {0.9, 0.6, 0.4, 0.25, 0.15};
  for (int i = 0; i < 4; ++i) {
    double len = i == 3 ? 1.6 : 0.8;
    Buf bell(N(len), 0.f);
    for (int p = 0; p < 5; ++p) {
      Buf s = Sine(len, [&](double) { return notes[i] * ratios[p]; });
      double d = decays[p] * (i == 3 ? 1.6 : 1.0);
      // The 3 ms rise avoids a click. The 1.5 shortens the fall, so a `d` of 0.9 is a time
      // constant of 0.6 s.
      Envelope(s, [&](double t) { return std::min(1.0, t / 0.003) * std::exp(-t / d * 1.5); });
      Mix(bell, s, 0, float(gains[p]));
    }
    // The last note is longer, decays more slowly and trembles by 25% six times a second, so the
    // phrase ends on it.
    if (i == 3) Envelope(bell, [](double t) { return 1 + 0.25 * std::sin(kTau * 6 * t); });
    Mix(out, bell, i * 0.11, i == 3 ? 1.f : 0.8f);
  }
  out = Reverb(out, 1.3, 0.3, 1.4, 0.25);
  Finish(out, -4);
  return out;
}

Buf Hit(Rng& r) {
  Buf out;
  Buf blow = Filter(Burst(r, 0.002, 0.01), LP(1000));
  Mix(out,
      Modal(blow, {{85, 0.14f, 1.f}, {142, 0.1f, 0.8f}, {231, 0.08f, 0.6f}, {402, 0.05f, 0.4f}},
            0.3),
      0, 1.f);
  // The pitch drops from 150 Hz towards 45 Hz with a 30 ms time constant, which is heard as a thud
  // rather than a note.
  Buf punch = Sine(0.2, [](double t) { return 45 + 105 * std::exp(-t / 0.03); });
  Envelope(punch, [](double t) { return std::exp(-t / 0.05); });
  Mix(out, punch, 0, 0.8f);
  Mix(out, Filter(Burst(r, 0.0005, 0.003), HP(2000)), 0, 0.35f);
  Buf flesh = Filter(Burst(r, 0.002, 0.02), BP(600, 1.0));
  Mix(out, flesh, 0.003, 0.5f);
  Drive(out, 2.5f);
  out = Reverb(out, 0.6, 0.15, 1.0, 0.4);
  Finish(out, -1);
  return out;
}

// A pulse train through vowel formants; the pitch jitters and rasps like a throat pushed hard.
Buf DeathCry(Rng& r) {
  double len = 1.7;
  std::vector<float> jitter(64);
  for (float& j : jitter) j = r.bi();
  // The pitch climbs from 260 to 620 Hz in 0.12 s, arches to 740 Hz at 0.55 s, then sinks to 310
  // Hz by 1.5 s and holds. The pieces meet at the same values; keep that when editing, or the
  // voice will jump.
  auto pitch = [&](double t) {
    double base;
    if (t < 0.12)
      base = 260 + (620 - 260) * (t / 0.12);
    else if (t < 0.55)
      base = 620 + 120 * std::sin((t - 0.12) / 0.43 * 1.57);
    else
      base = 740 - 430 * std::min(1.0, (t - 0.55) / 0.95);
    // The random offset changes 30 times a second. 64 entries cover 2.1 s, more than the 1.7 s
    // cry, so the table does not repeat within it.
    int k = int(t * 30) % 64;
    return base * (1 + 0.035 * std::sin(kTau * 6.2 * t) + 0.02 * jitter[k]);
  };
  Buf src = Tone(len, pitch, 1.1, 5000);
  // Roughness: a growl at a subharmonic rate.
  Envelope(src, [](double t) { return 1 + 0.35 * std::sin(kTau * 37 * t); });
  Buf breath(N(len));
  for (float& x : breath) x = r.bi();
  breath = Filter(breath, BP(2200, 0.7));
  Mix(src, breath, 0, 0.25f);
  // Applied after the breath is mixed in, so voice and breath rise and fade together.
  Envelope(src, [&](double t) {
    double a = std::min(1.0, t / 0.04);
    double d = t < 0.9 ? 1.0 : std::exp(-(t - 0.9) / 0.3);
    return a * d * std::min(1.0, (len - t) / 0.25);  // to nothing before the source ends
  });
  Buf out(src.size(), 0.f);
  struct F {
    double f, q;
    float g;
  };
  // The band passes run side by side on the same source and are summed, each adding one resonance
  // of the throat. A higher `q` makes a narrower, more ringing peak.
  for (F f : {F{820, 5, 1.f}, F{1220, 7, 0.7f}, F{2850, 9, 0.35f}, F{3600, 10, 0.2f}}) {
    Buf b = Filter(src, BP(f.f, f.q));
    Mix(out, b, 0, f.g);
  }
  Drive(out, 2.f);
  out = Reverb(out, 0.9, 0.25, 1.1, 0.3);
  Finish(out, -2);
  return out;
}

Buf LegBreak(Rng& r) {
  Buf out;
  std::vector<Mode> snap = {
      {1830, 0.012f, 1.f}, {2910, 0.009f, 0.8f}, {4230, 0.007f, 0.6f}, {640, 0.02f, 0.5f}};
  Mix(out, Filter(Burst(r, 0.0002, 0.0012), HP(800)), 0, 1.f);
  for (int i = 0; i < 9; ++i) {
    double at = r.range(0.0f, 0.045f);
    Buf c = Filter(Burst(r, 0.0002, 0.0006), HP(1500));
    // Later cracks are weaker: the factor falls from 1 at the start to 0.55 at 45 ms.
    Mix(out, Modal(c, Vary(snap, r, 0.15f, 0.3f), 0.05), at,
        r.range(0.2f, 0.7f) * float(1 - at * 10));
  }
  Buf crunch = Rustle(r, 0.14, 1, 500);
  Mix(out, Filter(crunch, BP(1300, 0.8)), 0.04, 0.4f);
  Buf thud = Filter(Burst(r, 0.002, 0.015), LP(400));
  Mix(out, Modal(thud, {{88, 0.12f, 1.f}, {158, 0.08f, 0.6f}}, 0.2), 0.02, 0.8f);
  Drive(out, 2.f);
  out = Reverb(out, 0.5, 0.12, 0.9, 0.4);
  Finish(out, -1);
  return out;
}

Buf Jumpscare(Rng& r) {
  // The envelopes below write this length out as 2.2. Change them together: if `len` alone grew,
  // their last factor would go negative and the sound would swell up again.
  double len = 2.2;
  Buf out;
  Buf boom = Sine(len, [](double t) { return 28 + 62 * std::exp(-t / 0.25); });
  Envelope(boom, [](double t) {
    return std::min(1.0, t / 0.004) * std::exp(-t / 0.5) * std::min(1.0, (2.2 - t) / 0.4);
  });
  Mix(out, boom, 0, 1.f);
  Mix(out, Filter(Burst(r, 0.001, 0.03), LP(3000)), 0, 0.7f);
  // A screech of four strings a semitone apart, trembling, and a low brass cluster.
  for (double f : {987.8, 1046.5, 1108.7, 1174.7}) {
    // The random start phases keep the strings from beginning in step, which would pile their
    // peaks onto the first moments. The pitch creeps up 3% over 1.5 s.
    Buf s = Tone(
        len, [f](double t) { return f * (1 + 0.03 * std::min(1.0, t / 1.5)); }, 1.3, 7000,
        r.range(0, 6.28f));
    Envelope(s, [](double t) {
      return std::min(1.0, t / 0.012) * std::exp(-t / 0.7) * (1 + 0.45 * std::sin(kTau * 11 * t)) *
             std::min(1.0, (2.2 - t) / 0.4);
    });
    Mix(out, s, 0, 0.22f);
  }
  for (double f : {110.0, 116.5, 123.5}) {
    Buf s = Tone(
        len, [f](double) { return f; }, 0.9, 3000, r.range(0, 6.28f));
    Envelope(s, [](double t) {
      return std::min(1.0, t / 0.01) * std::exp(-t / 0.6) * std::min(1.0, (2.2 - t) / 0.4);
    });
    Mix(out, s, 0, 0.25f);
  }
  Drive(out, 1.6f);
  out = Reverb(out, 1.8, 0.3, 1.6, 0.3);
  Finish(out, -1);
  return out;
}

Buf HideRustle(Rng& r) {
  Buf out = Rustle(r, 0.9, 2, 420);
  Buf creak = StickSlip(
      r, 0.35, [](double x) { return 70 + 40 * x; }, [](double x) { return std::sin(x * 3.14); });
  // Widely varied floor modes make the creak sound like nearby furniture; it starts at 0.3 s,
  // under the cloth.
  Mix(out, Modal(creak, Vary(kFloor, r, 0.2f, 0.2f), 0.2), 0.3, 0.5f);
  out = Reverb(out, 0.4, 0.12, 0.8, 0.4);
  Finish(out, -6);
  return out;
}

// Background creaks of the house: slow slips through boards, heard from another room.
Buf Creak(Rng& r, int variant) {
  Buf out;
  std::vector<Mode> board = {{243, 0.15f, 0.8f},  {412, 0.12f, 1.f},   {703, 0.09f, 0.8f},
                             {1152, 0.07f, 0.6f}, {1903, 0.05f, 0.4f}, {2900, 0.03f, 0.2f}};
  board = Vary(board, r, 0.08f, 0.2f);
  // Variants 1 and 2 have their own branches and any other number takes the last one; Recipes
  // passes 1 to 3.
  if (variant == 1) {
    // x stays below 1 and 3.14159 is just under pi, so the sine is not negative. That matters
    // here: a fractional power of a negative number is NaN.
    Buf s = StickSlip(
        r, 1.7, [](double x) { return 35 + 70 * std::sin(x * 2.8) + 20 * x; },
        [](double x) { return std::pow(std::sin(x * 3.14159), 0.7); });
    Mix(out, Modal(s, board, 0.4), 0, 1.f);
  } else if (variant == 2) {
    for (double at : {0.0, 0.75}) {
      Buf s = StickSlip(
          r, 0.5, [](double x) { return 180 + 140 * x; },
          [](double x) { return std::sin(x * 3.14159); });
      // This changes the shared board, so the rise adds up: the 412 Hz mode is 474 Hz in the first
      // creak and 545 Hz in the second.
      for (Mode& m : board) m.freq *= 1.15f;
      Mix(out, Modal(s, board, 0.3), at, 1.f);
    }
  } else {
    // From 12 up to 34 slips a second, slow enough to hear as separate ticks. The knock at 2.25 s
    // comes just after the 2.2 s of slipping ends.
    Buf s = StickSlip(
        r, 2.2, [](double x) { return 12 + 22 * x * x; },
        [](double x) { return std::sin(x * 3.14159) * (0.6 + 0.4 * std::sin(x * 9)); }, 0.15f);
    Mix(out, Modal(s, board, 0.4), 0, 1.f);
    Buf knock = Filter(Burst(r, 0.001, 0.01), LP(600));
    Mix(out, Modal(knock, Vary(kDoor, r, 0.05f, 0.2f), 0.4), 2.25, 0.6f);
  }
  out = Filter(out, LP(4000));
  out = Reverb(out, 1.2, 0.4, 1.3, 0.45);
  Finish(out, -8, 0.1);
  return out;
}

// Whispered syllables: noise through the formants of a vowel, with hissed consonants between.
Buf Whisper(Rng& r, int variant) {
  struct Vowel {
    float f1, f2, f3;
  };
  const Vowel vowels[] = {
      {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};
  Buf out;
  double t = 0.05;
  // Variants 1, 2 and 3 get 7, 9 and 11 syllables.
  int syllables = 5 + variant * 2;
  for (int s = 0; s < syllables; ++s) {
    if (r.uni() < 0.55f) {  // a consonant: s, sh or a soft t
      int c = int(r.uni() * 3);
      double len = c == 2 ? 0.02 : r.range(0.06f, 0.12f);
      Buf n = Burst(r, len * 0.3, len * 0.3, len);
      n = c == 0 ? Filter(n, HP(5500)) : c == 1 ? Filter(n, BP(2600, 1.5)) : Filter(n, HP(3000));
      Mix(out, n, t, c == 2 ? 0.5f : 0.35f);
      // Moving on by only 80% of the consonant lets the vowel start under its tail, so the two run
      // together.
      t += len * 0.8;
    }
    const Vowel& v = vowels[r.next() % 5];
    double len = r.range(0.12f, 0.26f);
    Buf n(N(len));
    for (float& x : n) x = r.bi();
    Buf voiced(n.size(), 0.f);
    // The same noise goes through three narrow bands in parallel; with no pitched source it is
    // heard as a whisper rather than a voice.
    Mix(voiced, Filter(n, BP(v.f1, 6)), 0, 1.f);
    Mix(voiced, Filter(n, BP(v.f2, 8)), 0, 0.8f);
    Mix(voiced, Filter(n, BP(v.f3, 10)), 0, 0.4f);
    // x stays under `len`, so the sine is not negative and the fractional power is defined. The
    // curve is near zero at both ends, which hides the cuts in the noise.
    Envelope(voiced, [len](double x) { return std::pow(std::sin(x / len * 3.14159), 1.5); });
    Mix(out, voiced, t, r.range(0.7f, 1.f));
    // A quarter of the syllables are followed by a pause of 0.12 to 0.3 s; the rest run on almost
    // at once.
    t += len + (r.uni() < 0.25f ? r.range(0.12f, 0.3f) : r.range(0.0f, 0.04f));
  }
  // The phrase swells and fades, as if leaning closer.
  double total = t;
  // The level goes from half to full and back to half. The min holds it at half for sound that
  // lies past `total`.
  Envelope(out,
           [total](double x) { return 0.5 + 0.5 * std::sin(std::min(1.0, x / total) * 3.14159); });
  out = Filter(out, LP(9000));
  out = Reverb(out, 1.0, 0.35, 1.2, 0.4);
  Finish(out, -10, 0.1);
  return out;
}

// A seamless eight-second loop: every tone has a whole number of cycles in the loop and the
// noise repeats with it; filters and reverb run over three turns and keep the middle one.
Buf DangerLoop(Rng& r) {
  const double L = 8.0;
  const int n = N(L);
  Buf noise = Buf(size_t(n));
  for (float& x : noise) x = r.bi();
  Buf dry(size_t(3 * n), 0.f);
  auto saw = [](double ph, int harmonics) {
    double s = 0;
    for (int h = 1; h <= harmonics; ++h) s += std::sin(h * ph) / h;
    return s;
  };
  // Time restarts with each turn, so a tone joins smoothly only if its frequency times 8 is a
  // whole number: 58.25 Hz gives 466 cycles and 932.375 Hz gives 7459. Check this for any
  // frequency you change or add.
  for (int i = 0; i < 3 * n; ++i) {
    double t = double(i % n) / kRate;
    double sweep = 0.5 + 0.5 * std::sin(kTau * t / L);  // one slow swell per loop
    // Drone: A1 against a flat second, and the fifth, darkened.
    double drone = 0;
    drone += saw(kTau * 55.0 * t, 12) * (0.6 + 0.4 * sweep);
    drone += saw(kTau * 58.25 * t, 10) * 0.5;
    drone += std::sin(kTau * 82.5 * t) * 0.25;
    drone += std::sin(kTau * 27.5 * t) * 0.5;
    // High tension: two close tones trembling at 6 Hz, rising and falling twice a loop.
    double tremolo = 0.5 + 0.5 * std::sin(kTau * 6.0 * t);
    // Zero at the start, middle and end of the loop, so the high tones are silent at the seam.
    double swell = 0.5 - 0.5 * std::cos(kTau * 2 * t / L);
    double strings = (std::sin(kTau * 880.0 * t) + std::sin(kTau * 932.375 * t)) * tremolo * swell;
    dry[i] = float(drone * 0.22 + strings * 0.03);
  }
  // The wind under it: the repeating noise through a slowly moving band.
  Biquad lo = BP(380, 1.2);
  for (int i = 0; i < 3 * n; ++i) {
    double t = double(i % n) / kRate;
    // The band stays centred on 380 Hz; the sine moves its level between 0.024 and 0.12, two whole
    // cycles per loop.
    dry[i] += lo(noise[i % n]) * float(0.12 * (0.6 + 0.4 * std::sin(kTau * 0.25 * t)));
  }
  // The pulse: a heartbeat at 90 beats a minute, twelve to the loop.
  for (int loop = 0; loop < 3; ++loop)
    for (int b = 0; b < 12; ++b) {
      double at = loop * L + b * (60.0 / 90.0);
      for (double d : {0.0, 0.17}) {
        Buf beat = Sine(0.25, [](double x) { return 48 + 30 * std::exp(-x / 0.02); });
        float g = d == 0 ? 0.9f : 0.6f;
        Envelope(beat, [](double x) { return std::min(1.0, x / 0.005) * std::exp(-x / 0.06); });
        int o = N(at + d);
        // Added by hand with a bounds check instead of through Mix, so `dry` can't grow beyond
        // three turns.
        for (size_t k = 0; k < beat.size() && o + k < dry.size(); ++k) dry[o + k] += beat[k] * g;
      }
    }
  // With no added tail the result is still three turns long, and the first turn's echoes spill
  // into the second just as they would in endless play.
  Buf wet = Reverb(dry, 1.5, 0.25, 1.4, 0.4, 0);
  Buf out(wet.begin() + n, wet.begin() + 2 * n);
  float peak = 0;
  for (float x : out) peak = std::max(peak, std::fabs(x));
  // Scaled by hand to -5 dB because Finish would trim and fade the ends and make the loop audible.
  for (float& x : out) x *= float(std::pow(10.0, -5.0 / 20.0) / peak);
  return out;
}

// ---- room tones: loops that join without a seam ----
// Three periods are made from content that repeats exactly, the reverb runs over all three and
// the middle period is kept, so its end flows into its start.
Buf MiddleLoop(const Buf& dry, int n, double rt60, float mix, double db) {
  // `n` must be the exact period of `dry`, which must hold at least two periods. Keep `rt60` well
  // within a period, so that the echoes have settled by the time the middle one starts.
  Buf wet = Reverb(dry, rt60, mix, 1.2, 0.4, 0);
  Buf out(wet.begin() + n, wet.begin() + 2 * n);
  float peak = 0;
  for (float x : out) peak = std::max(peak, std::fabs(x));
  if (peak > 0)
    for (float& x : out) x *= float(std::pow(10.0, db / 20.0) / peak);
  return out;
}

// Places `event` at the same moments in each of the three periods.
void Repeat(Buf& dry, int n, const Buf& event, double at, float gain) {
  for (int loop = 0; loop < 3; ++loop) {
    // Offsets use whole multiples of `n` samples, so the copies are exactly one period apart. An
    // event that outlasts its period runs into the next one, as it would when looping; past the
    // end of the third it is dropped.
    size_t o = size_t(loop * n + N(at));
    for (size_t k = 0; k < event.size() && o + k < dry.size(); ++k) dry[o + k] += event[k] * gain;
  }
}

// A wall clock in the hall: tick and tock a second apart, in its wooden case.
Buf AmbClock(Rng& r) {
  const int n = N(2.0);
  Buf dry(size_t(3 * n), 0.f);
  std::vector<Mode> escapement = {{3100, 0.02f, 1.f}, {4650, 0.015f, 0.6f}, {1320, 0.04f, 0.5f}};
  std::vector<Mode> casing = {{420, 0.08f, 1.f}, {780, 0.06f, 0.6f}};
  for (int k = 0; k < 2; ++k) {
    // The tock is the tick with its escapement modes 10% lower; the casing keeps its pitch.
    float pitch = k ? 0.9f : 1.f;
    std::vector<Mode> e = escapement;
    for (Mode& m : e) m.freq *= pitch;
    Buf hit = Filter(Burst(r, 0.0002, 0.0008), HP(800));
    // The same hit excites both the escapement and the casing, so they ring as one blow.
    Buf tick = Modal(hit, e, 0.06);
    Mix(tick, Modal(hit, casing, 0.1), 0, 0.4f);
    // Strokes at 0.05 and 1.05 s in a 2 s loop leave one second between them across the seam as
    // well.
    Repeat(dry, n, tick, 0.05 + k * 1.0, 1.f);
  }
  return MiddleLoop(dry, n, 0.7, 0.2f, -14);
}

// Water dripping into a basin or a puddle: a bubble's rising plink now and then.
Buf AmbDrip(Rng& r) {
  const int n = N(3.6);
  Buf dry(size_t(3 * n), 0.f);
  // The gaps are 1.45 and 0.85 s, and 1.3 s over the seam, so the dripping has no steady beat.
  for (double at : {0.3, 1.75, 2.6}) {
    double f0 = r.range(850, 1200);
    // The pitch rises by 36% over the 0.09 s: a drop starting at 1000 Hz ends near 1360 Hz.
    Buf plink = Sine(0.09, [f0](double t) { return f0 * (1 + 4 * t); });
    Envelope(plink, [](double t) { return std::min(1.0, t / 0.002) * std::exp(-t / 0.025); });
    Mix(plink, Filter(Burst(r, 0.0005, 0.003), HP(2500)), 0, 0.3f);
    Repeat(dry, n, plink, at, r.range(0.6f, 1.f));
  }
  return MiddleLoop(dry, n, 1.6, 0.35f, -12);
}

// Wind under the eaves: noise through bands that wander, in slow gusts.
Buf AmbWind(Rng& r) {
  const double L = 8.0;
  const int n = N(L);
  Buf noise(static_cast<size_t>(n));
  for (float& x : noise) x = r.bi();
  Buf dry(size_t(3 * n), 0.f);
  Biquad low = BP(260, 0.9), high = BP(900, 2.5);
  for (int i = 0; i < 3 * n; ++i) {
    double t = double(i % n) / kRate;
    // One and three whole cycles per loop, so the gusts join up at the seam. The weights keep the
    // level between 0.1 and 1.
    double gust = 0.55 + 0.3 * std::sin(kTau * t / L) + 0.15 * std::sin(kTau * 3 * t / L + 1);
    // Only the positive half of the sine is kept, so the whistle sounds from 0 to 2 s and from 4
    // to 6 s, and squaring it softens the onset.
    double whistle = std::max(0.0, std::sin(kTau * 2 * t / L));
    // Reading the noise in steps of 7 gives the whistle a different sequence from the low band,
    // and the index still repeats after `n` samples, as the loop needs.
    dry[size_t(i)] = float(low(noise[size_t(i % n)]) * gust +
                           high(noise[size_t((i * 7 + 11) % n)]) * 0.4 * whistle * whistle);
  }
  return MiddleLoop(dry, n, 0.4, 0.1f, -12);
}

// The kitchen's old refrigerator: a mains hum with its harmonics and a slow beat.
Buf AmbHum(Rng& r) {
  const double L = 4.0;
  const int n = N(L);
  Buf noise(static_cast<size_t>(n));
  for (float& x : noise) x = r.bi();
  Buf dry(size_t(3 * n), 0.f);
  Biquad rumble = LP(180);
  for (int i = 0; i < 3 * n; ++i) {
    double t = double(i % n) / kRate;
    double beat = 0.8 + 0.2 * std::sin(kTau * t / L);
    // At 4 s per loop these tones make 200, 400, 600 and 1000 whole cycles. The 150 Hz part is
    // multiplied by `beat` here and again below, so it swings more than the others, from 0.36 to 1
    // of its level against 0.6 to 1.
    double hum = std::sin(kTau * 50 * t) + 0.5 * std::sin(kTau * 100 * t) +
                 0.3 * std::sin(kTau * 150 * t) * beat + 0.12 * std::sin(kTau * 250 * t);
    dry[size_t(i)] = float(hum * 0.25 * beat + rumble(noise[size_t(i % n)]) * 0.3);
  }
  return MiddleLoop(dry, n, 0.3, 0.05f, -16);
}

// A wooden tile pushed along its groove, knocking into the next slot.
Buf TileSlide(Rng& r) {
  Buf out;
  Buf scrape = Filter(Burst(r, 0.06, 0.03, 0.13), BP(r.range(1500, 1900), 0.9));
  Envelope(scrape, [](double t) { return 0.6 + 0.4 * std::sin(t * 170); });
  Mix(out, scrape, 0, 0.25f);
  std::vector<Mode> tile = {
      {640, 0.05f, 1.f}, {1180, 0.035f, 0.7f}, {2070, 0.02f, 0.45f}, {3350, 0.012f, 0.25f}};
  Buf knock = Filter(Burst(r, 0.0005, 0.002), LP(5000));
  // The knock falls at 0.13 s, exactly where the scrape stops. Change the scrape's length and this
  // time together.
  Mix(out, Modal(knock, Vary(tile, r, 0.05f, 0.2f), 0.12), 0.13, 1.f);
  out = Reverb(out, 0.3, 0.1, 0.6, 0.4);
  Finish(out, -8);
  return out;
}

// The board gives way: a bolt drawn back inside the wall, then a low bell that hangs on.
Buf PuzzleSolved(Rng& r) {
  Buf out;
  // The events are timed as one chain: the bolt drags for 0.25 s, the latch clicks at 0.27 s, the
  // bolt lands at 0.3 s and the bell enters at 0.42 s.
  Buf draw = StickSlip(
      r, 0.25, [](double x) { return 70 + 50 * x; }, [](double x) { return std::sin(x * 3.14); });
  Mix(out, Modal(draw, {{1400, 0.02f, 1.f}, {2300, 0.015f, 0.6f}}, 0.05), 0, 0.2f);
  Mix(out, Latch(r, 0.8f), 0.27, 0.5f);
  std::vector<Mode> bolt = {
      {310, 0.12f, 0.9f}, {760, 0.08f, 1.f}, {1500, 0.05f, 0.6f}, {150, 0.15f, 0.5f}};
  Mix(out, Modal(Filter(Burst(r, 0.0005, 0.003), LP(3500)), bolt, 0.3), 0.3, 0.8f);
  const double ratios[] = {1.0, 2.0, 2.76, 4.07};
  const double gains[] = {1.0, 0.3, 0.25, 0.1};
  Buf bell(N(2.2), 0.f);
  for (int p = 0; p < 4; ++p) {
    Buf s = Sine(2.2, [&](double) { return 196.0 * ratios[p]; });
    // Higher partials die sooner: the time constants are 1.2, 0.6, 0.4 and 0.3 s, so the bell
    // grows purer as it fades.
    double d = 1.2 / (1 + p);
    Envelope(s, [&](double t) { return std::min(1.0, t / 0.004) * std::exp(-t / d); });
    Mix(bell, s, 0, float(gains[p]));
  }
  Mix(out, bell, 0.42, 0.45f);
  out = Reverb(out, 1.6, 0.3, 1.3, 0.3);
  Finish(out, -4);
  return out;
}

// ---- output ----

bool WriteWav(const std::string& path, const Buf& b) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  // Writes the bytes lowest first by shifting, as WAV requires, whatever the byte order of the
  // machine.
  auto u32 = [&](uint32_t v) {
    char c[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    f.write(c, 4);
  };
  auto u16 = [&](uint16_t v) {
    char c[2] = {char(v), char(v >> 8)};
    f.write(c, 2);
  };
  uint32_t bytes = uint32_t(b.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk and 8 of data
  // header, then the samples. One second is 88200 data bytes, so 88236 goes here.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  // The format fields must come in this order: PCM, one channel, sample rate, bytes per second,
  // bytes per frame, bits per sample.
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  // Without the clamp, a sample beyond full scale would wrap to the opposite sign and crackle.
  for (float x : b) u16(uint16_t(int16_t(std::lround(std::clamp(x, -1.f, 1.f) * 32767.f))));
  return bool(f);
}

// Her breathing, a loop of 3.2 s: a slow ragged inhale with a wheeze in it, a rasping exhale and
// a pause. A faint room tone under it keeps the loop its full length.
Buf EnemyBreath(Rng& r) {
  const double L = 3.2;
  Buf out(N(L), 0.f);
  // Adds one breath to `out` through the captured reference. `rasp` sets how strongly two
  // multiplied tremolos, at 31 and 7 Hz, roughen it.
  auto breath = [&](double at, double len, double centre, float gain, double rasp) {
    Buf b(N(len));
    for (float& x : b) x = r.bi();
    b = Filter(Filter(b, BP(centre, 0.9)), LP(centre * 2.2));
    Envelope(b, [&](double t) {
      double u = t / len;
      // The squared sine starts and ends with no slope, so a breath has no audible edge.
      return std::sin(3.14159 * u) * std::sin(3.14159 * u) *
             (1 + rasp * std::sin(kTau * 31 * t) * std::sin(kTau * 7 * t));
    });
    Mix(out, b, at, gain);
  };
  // The inhale runs from 0.05 to 1.15 s and the exhale, lower and rougher, from 1.35 to 2.35 s;
  // the rest of the loop is the pause.
  breath(0.05, 1.1, 900, 0.8f, 0.3);
  Buf wheeze = Tone(
      0.9, [](double t) { return 610 + 40 * t; }, 1.6, 2500);
  Envelope(wheeze, [](double t) { return std::sin(3.14159 * t / 0.9) * 0.5; });
  Mix(out, wheeze, 0.2, 0.05f);
  breath(1.35, 1.0, 520, 1.0f, 0.8);
  // Without this the pause would be exact silence and Finish would trim it, shortening the loop to
  // about 2.35 s.
  for (float& x : out) x += 0.002f * r.bi();
  Finish(out, -8, 0.05);
  return out;
}

// One heartbeat, lub and dub, in a loop of 1 s (played faster as the danger rises).
Buf Heartbeat(Rng& r) {
  Buf out(N(1.0), 0.f);
  auto thump = [&](double at, double f, float gain) {
    // Starts at 1.6 times `f` and falls within a few hundredths of a second: the first beat drops
    // from 83 to 52 Hz.
    Buf b = Sine(0.22, [f](double t) { return f * (1 + 0.6 * std::exp(-t / 0.02)); });
    Envelope(b, [](double t) { return std::min(1.0, t / 0.006) * std::exp(-t / 0.05); });
    Mix(out, Filter(b, LP(180)), at, gain);
  };
  thump(0.0, 52, 1.f);
  thump(0.28, 60, 0.7f);
  // The second beat is over by 0.5 s. This faint noise keeps Finish from trimming the silence
  // after it, which would make the loop beat about twice as fast.
  for (float& x : out) x += 0.0015f * r.bi();
  Finish(out, -3, 0.01);
  return out;
}

// The sting when she first sees you: a struck low cluster and a shriek of strings that bends up.
Buf Sting(Rng& r) {
  // The envelopes capture this length, so their closing fades follow it if it changes.
  const double len = 1.6;
  Buf out;
  Mix(out, Filter(Burst(r, 0.001, 0.05), LP(2500)), 0, 0.8f);
  for (double f : {73.4, 77.8, 82.4}) {
    Buf s = Tone(
        len, [f](double) { return f; }, 0.8, 2500, r.range(0, 6.28f));
    Envelope(s, [len](double t) {
      return std::min(1.0, t / 0.005) * std::exp(-t / 0.45) * std::min(1.0, (len - t) / 0.3);
    });
    Mix(out, s, 0, 0.3f);
  }
  for (double f : {1396.9, 1480.0, 1568.0}) {
    // The strings bend up by 6% over the first 0.8 s and then hold, so 1396.9 Hz ends near 1481
    // Hz.
    Buf s = Tone(
        len, [f](double t) { return f * (1 + 0.06 * std::min(1.0, t / 0.8)); }, 1.4, 8000,
        r.range(0, 6.28f));
    Envelope(s, [len](double t) {
      return std::min(1.0, t / 0.02) * std::exp(-t / 0.6) * (1 + 0.5 * std::sin(kTau * 13 * t)) *
             std::min(1.0, (len - t) / 0.3);
    });
    Mix(out, s, 0.02, 0.12f);
  }
  out = Reverb(out, 1.4, 0.3f);
  Finish(out, -1, 0.2);
  return out;
}

// Turns a sound's name into its seed, so renaming a sound changes its noise. Written out here
// rather than using std::hash, whose values may differ between standard libraries. The cast keeps
// bytes above 127 from being sign-extended.
uint64_t Hash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

using Recipe = std::function<Buf(Rng&)>;

// Builds the table from output name to recipe. The names become file names and also seeds, and
// main lists them in sorted order because the map is ordered.
std::map<std::string, Recipe> Recipes() {
  std::map<std::string, Recipe> m;
  for (int i = 1; i <= 4; ++i) {
    // The four numbered steps share one recipe; they differ only because each name seeds its own
    // generator.
    m["footstep_" + std::to_string(i)] = [](Rng& r) { return Footstep(r, false); };
    m["enemy_step_" + std::to_string(i)] = [](Rng& r) { return Footstep(r, true); };
    for (const auto& kind :
         {std::pair{"tiles", Floor::Tiles}, std::pair{"carpet", Floor::Carpet},
          std::pair{"stone", Floor::Stone}, std::pair{"outside", Floor::Outside}}) {
      std::string n = std::string(kind.first) + "_" + std::to_string(i);
      // Copied to a local so that the lambdas, which outlive this loop, can capture the value
      // itself.
      Floor floor = kind.second;
      m["footstep_" + n] = [floor](Rng& r) { return FloorStep(r, false, floor); };
      m["enemy_step_" + n] = [floor](Rng& r) { return FloorStep(r, true, floor); };
    }
  }
  for (int i = 1; i <= 3; ++i) {
    // Here the number is also the variant passed to the recipe, so these differ in structure as
    // well as in seed.
    m["creak_" + std::to_string(i)] = [i](Rng& r) { return Creak(r, i); };
    m["whisper_" + std::to_string(i)] = [i](Rng& r) { return Whisper(r, i); };
  }
  m["door_open"] = DoorOpen;
  m["door_close"] = DoorClose;
  m["door_rattle"] = DoorRattle;
  m["unlock"] = Unlock;
  m["pickup"] = Pickup;
  m["impact"] = Impact;
  m["button_click"] = ButtonClick;
  m["reward"] = Reward;
  m["typing"] = Typing;
  m["danger_loop"] = DangerLoop;
  m["hit"] = Hit;
  m["death_cry"] = DeathCry;
  m["leg_break"] = LegBreak;
  m["jumpscare"] = Jumpscare;
  m["hide_rustle"] = HideRustle;
  m["tile_slide"] = TileSlide;
  m["puzzle_solved"] = PuzzleSolved;
  m["enemy_breath"] = EnemyBreath;
  m["heartbeat"] = Heartbeat;
  m["sting"] = Sting;
  m["amb_clock"] = AmbClock;
  m["amb_drip"] = AmbDrip;
  m["amb_wind"] = AmbWind;
  m["amb_hum"] = AmbHum;
  return m;
}

}  // namespace

// Returns 2 for a missing output directory argument, 1 if at least one sound failed and 0
// otherwise. A failed sound is reported and the rest are still made.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soundgen OUTDIR [NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::error_code ec;
  // The error is not checked here; if the directory can't be used, WriteWav fails and the message
  // names the file.
  std::filesystem::create_directories(dir, ec);
  auto recipes = Recipes();
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) names.push_back(argv[i]);
  if (names.empty())
    for (auto& [name, fn] : recipes) names.push_back(name);
  int failed = 0;
  for (const std::string& name : names) {
    auto it = recipes.find(name);
    if (it == recipes.end()) {
      std::fprintf(stderr, "soundgen: no recipe for '%s'\n", name.c_str());
      ++failed;
      continue;
    }
    // A fresh generator per sound means a file comes out the same whether it is made alone or with
    // the full set.
    Rng r(Hash(name));
    Buf b = it->second(r);
    std::string path = dir + "/" + name + ".wav";
    if (!WriteWav(path, b)) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
