/*
 * Turns a JSON list of timed steps into input, component calls, scene loads and log expectations,
 * and settles the exit code of the run. Load and Parse both go through Take to Read, which checks
 * the document as a whole and installs the steps only when it finds no fault. While the engine
 * runs, OnInput carries out the steps that have come due, and OnEndOfFrame holds the collected log
 * lines against the expectations and ends the run. The two share the steps' done flags. Finish
 * comes last, because it fails an expectation that is still open.
 */
#include "app/scenario.h"

#include <re2/re2.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace wh {

using json = nlohmann::json;

namespace {
// Slack in seconds for comparing the clock with step times: a clock that has summed up to
// 0.9999999999 still counts as having reached 1.0.
constexpr double kEps = 1e-9;
}

// One record serves all kinds, so a field means something only for the kinds that use it. `done`
// means met for an expectation and carried out for the others; `released` matters only for an axis
// with a duration.
struct Scenario::Step {
  enum class Kind { Press, Back, Axis, Call, Load, Expect, Quit } kind;
  int index = 0, line = 0;
  double at = 0;
  std::string name;  // button, axis, object path, scene, expected text
  std::string component, op;
  json arg;
  float value = 0;
  double duration = -1;  // negative: held to the end
  double after = 0, before = -1;
  bool done = false, released = false;
  std::unique_ptr<RE2> re;  // for a pattern
};

// Collects log lines, stamped with the real time they were logged at, until expectations have
// looked at them.
class Scenario::Watcher : public LogSink {
 public:
  explicit Watcher(const Engine& e) : engine(e) {}
  struct Line {
    double at;
    std::string text;
  };
  void Write(const LogLine& l) override {
    // The time is taken when the line is written, not when it is matched, so an "after" or
    // "before" window does not depend on how late in the frame the matching happens.
    if (!muted) lines.push_back({engine.realtime(), l.text});
  }
  const Engine& engine;
  std::vector<Line> lines;
  bool muted = false;  // while the scenario logs its own lines, which must meet no expectation
};

// The line reporting a met expectation quotes the expected text. Without the mute it would be
// collected as well and could satisfy the next expectation for the same text.
void Scenario::Say(LogLevel level, const std::string& text) {
  watcher_->muted = true;
  Log::Write(level, text);
  watcher_->muted = false;
}

Scenario::Scenario(Engine& e) : engine_(e), watcher_(std::make_shared<Watcher>(e)) {
  Log::AddSink(watcher_);
}
// The sink reads the engine's clock for each line it takes, so it has to be out of the log before
// the engine goes away.
Scenario::~Scenario() {
  Log::RemoveSink(watcher_);
}

bool Scenario::Load(const std::string& file, LoadError* error) {
  return Take(file, error, [&] { return JsonDocument::Load(file, error); });
}

bool Scenario::Parse(const std::string& text, const std::string& file, LoadError* error) {
  return Take(file, error, [&] { return JsonDocument::Parse(text, file, error); });
}

bool Scenario::Take(const std::string& file, LoadError* error,
                    const std::function<std::optional<JsonDocument>()>& parse) {
  // Cleared before parsing, so a failed load leaves no steps of an earlier scenario behind. The
  // file name is set here too, since Read's errors and later step failures quote it.
  steps_.clear();
  file_ = file;
  // The document reader is meant to turn every library error into its own; should one slip
  // through, it is still this file's error.
  try {
    auto doc = parse();
    return doc && Read(*doc, error);
  } catch (const std::exception& e) {
    *error = {file, 0, "", std::string("unreadable scenario: ") + e.what()};
    return false;
  }
}

namespace {

// A step's field of the wrong kind: where it is and what was expected.
struct Bad {
  std::string field;  // empty: the step itself
  std::string message;
};

// Seconds and axis values become floats in the engine; beyond float range they mean nothing.
bool InFloatRange(const json& v) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  // A number such as 1e39 is a finite double but above FLT_MAX (about 3.4e38); converting it to
  // float would be undefined.
  return std::isfinite(d) && std::fabs(d) <= FLT_MAX;
}

// Reads the optional number `k`; times are 0 or more.
void Seconds(const json& s, const char* k, double& out) {
  // A missing key leaves the default in place. For "for" and "before" that default is -1, which a
  // file cannot supply because negative numbers are refused below, so negative reliably means not
  // given.
  if (!s.contains(k)) return;
  const json& v = s[k];
  if (!v.is_number())
    throw Bad{k, "\"at\", \"after\", \"before\" and \"for\" are numbers of seconds"};
  if (!InFloatRange(v)) throw Bad{k, "a number of seconds out of range"};
  out = v.get<double>();
  if (out < 0) throw Bad{k, "a number of seconds, 0 or more"};
}

// The key must be present, as indexing a const json with a missing key is undefined; callers test
// for it first.
std::string StringField(const json& s, const char* k, const char* what) {
  const json& v = s[k];
  if (!v.is_string()) throw Bad{k, what};
  return v.get<std::string>();
}

// The argument of a call step, checked as the registry's calls will use it.
void CheckArg(const json& a) {
  // The integer bounds are compared as doubles, which hold both int limits exactly: 2147483647
  // passes and 2147483648 is refused. Null and lists match no branch and are refused too.
  bool ok = a.is_boolean() || a.is_string() ||
            (a.is_number_integer() && a.get<double>() >= INT_MIN && a.get<double>() <= INT_MAX) ||
            (a.is_number_float() && InFloatRange(a)) ||
            (a.is_object() && a.size() == 1 && a.contains("object") && a["object"].is_string());
  if (!ok) throw Bad{"arg", "an argument is an int, float, string, bool or {\"object\": PATH}"};
}

}  // namespace

bool Scenario::Read(const JsonDocument& doc, LoadError* error) {
  auto fail = [&](const std::string& ptr, const std::string& msg) {
    *error = {file_, doc.LineOf(ptr), ptr, msg};
    return false;
  };
  const json& r = doc.root;
  if (!r.is_object() || !r.contains("steps") || !r["steps"].is_array())
    return fail("", "a scenario is an object with a list \"steps\"");
  const json& steps = r["steps"];
  if (steps.size() > kMaxSteps)
    return fail("/steps", fmt::format("at most {} steps, not {}", kMaxSteps, steps.size()));
  // Filled apart from the member list, so a fault in the last step does not leave the earlier ones
  // installed.
  std::vector<Step> read;
  double latest = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& s = steps[i];
    std::string ptr = "/steps/" + std::to_string(i);
    std::string where = "step " + std::to_string(i + 1) + ": ";
    if (!s.is_object()) return fail(ptr, where + "a step is an object");
    Step st;
    st.index = static_cast<int>(i) + 1;
    st.line = doc.LineOf(ptr);
    try {
      Seconds(s, "at", st.at);
      Seconds(s, "after", st.after);
      Seconds(s, "before", st.before);
      Seconds(s, "for", st.duration);
      // The first key found in this chain decides the kind, so a step carrying two of them is read
      // as the one tested earlier.
      if (s.contains("press")) {
        st.kind = Step::Kind::Press;
        st.name = StringField(s, "press", "a button name");
      } else if (s.contains("back")) {
        st.kind = Step::Kind::Back;
      } else if (s.contains("axis")) {
        st.kind = Step::Kind::Axis;
        st.name = StringField(s, "axis", "an axis name");
        if (!s.contains("value") || !s["value"].is_number())
          throw Bad{"value", "an axis step needs a number \"value\""};
        if (!InFloatRange(s["value"])) throw Bad{"value", "an axis value out of range"};
        st.value = static_cast<float>(s["value"].get<double>());
      } else if (s.contains("call")) {
        st.kind = Step::Kind::Call;
        st.name = StringField(s, "call", "an object path");
        if (!s.contains("component") || !s.contains("op"))
          throw Bad{"", "a call step needs \"component\" and \"op\""};
        st.component = StringField(s, "component", "a component name");
        st.op = StringField(s, "op", "an operation name");
        // Component and operation are checked while reading, so a misspelt name fails at once and
        // not minutes into the run. The object path is left to Run, since the object may not exist
        // yet.
        const ComponentType* type = TypeRegistry::Find(st.component);
        if (!type) throw Bad{"component", "unknown component '" + st.component + "'"};
        if (!type->op(st.op)) throw Bad{"op", st.component + " has no operation '" + st.op + "'"};
        if (s.contains("arg")) {
          CheckArg(s["arg"]);
          st.arg = s["arg"];
        }
      } else if (s.contains("load")) {
        st.kind = Step::Kind::Load;
        st.name = StringField(s, "load", "a scene name");
      } else if (s.contains("expect")) {
        st.kind = Step::Kind::Expect;
        st.name = StringField(s, "expect", "the text of a log line");
        if (s.contains("regex") && !s["regex"].is_boolean()) throw Bad{"regex", "true or false"};
        if (s.contains("regex") && s["regex"].get<bool>()) {
          RE2::Options o;
          o.set_log_errors(false);
          st.re = std::make_unique<RE2>(st.name, o);
          if (!st.re->ok()) throw Bad{"expect", "bad pattern: " + st.re->error()};
        }
      } else if (s.contains("quit")) {
        st.kind = Step::Kind::Quit;
      } else {
        throw Bad{"", "unknown step (press, back, axis, call, load, expect or quit)"};
      }
    } catch (const Bad& b) {
      return fail(b.field.empty() ? ptr : ptr + "/" + b.field, where + b.message);
    }
    // An axis at 2 held for 1.5 counts as 3.5, and an expectation before 10 as 10; together they
    // give a limit of 10 + 60 = 70. The inner max keeps the -1 of an open-ended hold from
    // shortening the time.
    latest = std::max({latest, st.at + std::max(st.duration, 0.0), st.after, st.before});
    read.push_back(std::move(st));
  }
  steps_ = std::move(read);
  nextExpect_ = 0;
  failed_ = quit_ = limitReached_ = false;
  failure_.clear();
  // Overwrites a limit set earlier, so SetLimit has to be called after loading.
  limit_ = std::min(latest + kLimitGrace, kMaxLimit);
  return true;
}

// Only the first failure is kept and logged; later ones are mostly its consequences and would hide
// the cause.
void Scenario::Fail(const Step& s, const std::string& why) {
  if (failed_) return;
  failed_ = true;
  failure_ = fmt::format("scenario {}:{}: step {} failed: {}", file_, s.line, s.index, why);
  Say(LogLevel::Error, failure_);
  engine_.Quit(kExitFailed);
}

// An object path is resolved at call time, so it may name something created during the run.
static Arg ToArg(const json& a) {
  Arg arg;
  if (PlainArg(a, &arg)) return arg;
  if (a.is_object() && a.contains("object") && a["object"].is_string())
    return Ref<GameObject>(Engine::current()->Find(a["object"].get<std::string>()));
  return {};
}

void Scenario::Run(Step& s) {
  Input& in = engine_.service<Input>();
  switch (s.kind) {
    case Step::Kind::Press:
      // Both edges are sent at once, so a press has no length and "for" does not prolong it.
      in.SetButtonDown(s.name);
      in.SetButtonUp(s.name);
      break;
    case Step::Kind::Back:
      in.PressBackKey();
      break;
    case Step::Kind::Axis:
      in.SetAxis(s.name, s.value);
      break;
    case Step::Kind::Load:
      engine_.scenes().LoadScene(s.name);
      break;
    case Step::Kind::Quit:
      quit_ = true;
      // A quit step must not turn an earlier failure into a success.
      engine_.Quit(failed_ ? kExitFailed : 0);
      break;
    case Step::Kind::Call: {
      GameObject* o = engine_.Find(s.name);
      if (!o) return Fail(s, "no object '" + s.name + "'");
      Component* target = nullptr;
      for (auto& c : o->components())
        if (c->typeName() == s.component) target = c.get();
      if (!target) return Fail(s, "'" + s.name + "' has no " + s.component);
      Say(LogLevel::Info, fmt::format("scenario: {}.{} on '{}'", s.component, s.op, s.name));
      if (!engine_.Guard(target, s.op.c_str(),
                         [&] { TypeRegistry::Call(target, s.op, ToArg(s.arg)); }))
        Fail(s, s.component + "." + s.op + " raised an error");
      break;
    }
    case Step::Kind::Expect:
      break;
  }
}

// Steps are visited in file order, not by time: two that fall due in the same frame run as they
// are written.
void Scenario::OnInput() {
  double now = engine_.realtime();
  for (Step& s : steps_) {
    // Tested before the step can run below, so an axis is cleared at the earliest on the next
    // call, even with "for" 0.
    if (s.kind == Step::Kind::Axis && s.done && !s.released && s.duration >= 0 &&
        now + kEps >= s.at + s.duration) {
      engine_.service<Input>().ClearAxis(s.name);
      s.released = true;
    }
    if (s.done || s.kind == Step::Kind::Expect || now + kEps < s.at) continue;
    s.done = true;
    Run(s);
    if (failed_) return;
  }
}

void Scenario::OnEndOfFrame() {
  double now = engine_.realtime();
  auto& lines = watcher_->lines;
  // Lines looked at and not taken can meet no later expectation either: each must come after
  // the line that met the one before.
  size_t seen = 0;
  while (nextExpect_ < steps_.size() && !failed_) {
    Step& s = steps_[nextExpect_];
    if (s.kind != Step::Kind::Expect) {
      ++nextExpect_;
      continue;
    }
    auto meets = [&](const Watcher::Line& l) {
      if (l.at + kEps < s.after || (s.before >= 0 && l.at > s.before + kEps)) return false;
      return s.re ? RE2::PartialMatch(l.text, *s.re) : l.text.find(s.name) != std::string::npos;
    };
    // The search starts behind the line that met the previous expectation. Without a hit `seen`
    // becomes the full count, and the lines are dropped below.
    auto hit = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end(), meets);
    seen = static_cast<size_t>(hit - lines.begin());
    if (hit != lines.end()) {
      ++seen;
      s.done = true;
      Say(LogLevel::Info, fmt::format("scenario: step {} met: \"{}\"", s.index, s.name));
      ++nextExpect_;
      continue;
    }
    // The deadline is judged only after the search: with "before" 10 and a frame at 10.02, a line
    // stamped 9.99 has already been found.
    if (s.before >= 0 && now > s.before + kEps)
      Fail(s, fmt::format("expected a log line \"{}\" before {} s; not seen", s.name, s.before));
    break;
  }
  if (nextExpect_ >= steps_.size()) seen = lines.size();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(seen));
  // Leaves a quit already requested, and its exit code, as it stands.
  if (engine_.quitRequested()) return;
  // Everything else done and nothing left to wait for: end the run.
  bool allDone = std::all_of(steps_.begin(), steps_.end(), [](const Step& s) {
    return s.done && (s.kind != Step::Kind::Axis || s.duration < 0 || s.released);
  });
  if (allDone) {
    engine_.Quit(failed_ ? kExitFailed : 0);
  } else if (limit_ >= 0 && now + kEps >= limit_) {
    limitReached_ = true;
    // This condition is the exact opposite of the one in `allDone`, so a step is certain to be
    // found and `open` can be dereferenced.
    auto open = std::find_if(steps_.begin(), steps_.end(), [](const Step& s) {
      return !s.done || (s.kind == Step::Kind::Axis && s.duration >= 0 && !s.released);
    });
    Say(LogLevel::Error,
        fmt::format("scenario {}: stopped at its limit of {} s ({} frames); step {} has not ended",
                    file_, limit_, engine_.frameCount(), open->index));
    engine_.Quit(kExitLimit);
  }
}

// The extra pass catches lines logged since the last frame's check. Only expectations are failed
// here; other steps whose time never came are not.
int Scenario::Finish() {
  OnEndOfFrame();
  for (Step& s : steps_)
    if (s.kind == Step::Kind::Expect && !s.done) {
      Fail(s, fmt::format("expected a log line \"{}\"; the run ended without it", s.name));
      break;
    }
  // The limit outranks a failure: a run stopped there with an expectation open has failed as well,
  // yet returns 4, not 1.
  if (limitReached_) return kExitLimit;
  return failed_ ? kExitFailed : 0;
}

}  // namespace wh
