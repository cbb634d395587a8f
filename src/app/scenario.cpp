#include "app/scenario.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace wh {

using json = nlohmann::json;

struct Scenario::Step {
  enum class Kind { Press, Back, Axis, Call, Load, Expect, Quit } kind;
  int index = 0, line = 0;
  double at = 0;
  std::string name;  // button, axis, object path, scene, expected text
  std::string component, op;
  json arg;
  float value = 0;
  double duration = -1;
  bool regex = false;
  double after = 0, before = -1;
  bool done = false, released = false;
  std::optional<std::regex> re;
};

// Collects log lines so that expectations can look at them in order.
class Scenario::Watcher : public LogSink {
 public:
  void Write(const LogLine& l) override { lines.push_back(l); }
  std::vector<LogLine> lines;
  size_t from = 0;  // lines before this met earlier expectations
};

Scenario::Scenario(Engine& e) : engine_(e), watcher_(std::make_shared<Watcher>()) {
  Log::AddSink(watcher_);
}
Scenario::~Scenario() {
  Log::RemoveSink(watcher_);
}

bool Scenario::Load(const std::string& file, LoadError* error) {
  file_ = file;
  auto doc = JsonDocument::Load(file, error);
  if (!doc) return false;
  auto fail = [&](const std::string& ptr, const std::string& msg) {
    *error = {file, doc->LineOf(ptr), ptr, msg};
    return false;
  };
  const json& r = doc->root;
  if (!r.is_object() || !r.contains("steps") || !r["steps"].is_array())
    return fail("", "a scenario is an object with a list \"steps\"");
  const json& steps = r["steps"];
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& s = steps[i];
    std::string ptr = "/steps/" + std::to_string(i);
    if (!s.is_object()) return fail(ptr, "a step is an object");
    Step st;
    st.index = static_cast<int>(i) + 1;
    st.line = doc->LineOf(ptr);
    auto num = [&](const char* k, double& out) {
      if (!s.contains(k)) return true;
      if (!s[k].is_number()) return false;
      out = s[k].get<double>();
      return true;
    };
    if (!num("at", st.at) || !num("after", st.after) || !num("before", st.before) ||
        !num("for", st.duration))
      return fail(ptr, "\"at\", \"after\", \"before\" and \"for\" are numbers of seconds");
    auto str = [&](const char* k) -> std::optional<std::string> {
      if (!s.contains(k) || !s[k].is_string()) return std::nullopt;
      return s[k].get<std::string>();
    };
    if (auto v = str("press")) {
      st.kind = Step::Kind::Press;
      st.name = *v;
    } else if (s.contains("back")) {
      st.kind = Step::Kind::Back;
    } else if (auto v = str("axis")) {
      st.kind = Step::Kind::Axis;
      st.name = *v;
      if (!s.contains("value") || !s["value"].is_number())
        return fail(ptr + "/value", "an axis step needs a number \"value\"");
      st.value = s["value"].get<float>();
    } else if (auto v = str("call")) {
      st.kind = Step::Kind::Call;
      st.name = *v;
      auto c = str("component"), o = str("op");
      if (!c || !o) return fail(ptr, "a call step needs \"component\" and \"op\"");
      if (!TypeRegistry::Find(*c))
        return fail(ptr + "/component", "unknown component '" + *c + "'");
      if (!TypeRegistry::Find(*c)->op(*o))
        return fail(ptr + "/op", *c + " has no operation '" + *o + "'");
      st.component = *c;
      st.op = *o;
      if (s.contains("arg")) st.arg = s["arg"];
    } else if (auto v = str("load")) {
      st.kind = Step::Kind::Load;
      st.name = *v;
    } else if (auto v = str("expect")) {
      st.kind = Step::Kind::Expect;
      st.name = *v;
      st.regex = s.value("regex", false);
      if (st.regex) {
        try {
          st.re.emplace(st.name);
        } catch (const std::regex_error& e) {
          return fail(ptr + "/expect", std::string("bad pattern: ") + e.what());
        }
      }
    } else if (s.contains("quit")) {
      st.kind = Step::Kind::Quit;
    } else {
      return fail(ptr, "unknown step (press, back, axis, call, load, expect or quit)");
    }
    steps_.push_back(std::move(st));
  }
  return true;
}

void Scenario::Fail(const Step& s, const std::string& why) {
  if (failed_) return;
  failed_ = true;
  failure_ = fmt::format("scenario {}:{}: step {} failed: {}", file_, s.line, s.index, why);
  Log::Error(failure_);
  engine_.Quit(1);
}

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
      engine_.Quit(failed_ ? 1 : 0);
      break;
    case Step::Kind::Call: {
      GameObject* o = engine_.Find(s.name);
      if (!o) return Fail(s, "no object '" + s.name + "'");
      Component* target = nullptr;
      for (auto& c : o->components())
        if (c->typeName() == s.component) target = c.get();
      if (!target) return Fail(s, "'" + s.name + "' has no " + s.component);
      Log::Infof("scenario: {}.{} on '{}'", s.component, s.op, s.name);
      if (!engine_.Guard(target, s.op.c_str(),
                         [&] { TypeRegistry::Call(target, s.op, ToArg(s.arg)); }))
        Fail(s, s.component + "." + s.op + " raised an error");
      break;
    }
    case Step::Kind::Expect:
      break;
  }
}

void Scenario::OnInput() {
  double now = engine_.realtime();
  for (Step& s : steps_) {
    if (s.kind == Step::Kind::Axis && s.done && !s.released && s.duration >= 0 &&
        now + 1e-9 >= s.at + s.duration) {
      engine_.service<Input>().ClearAxis(s.name);
      s.released = true;
    }
    if (s.done || s.kind == Step::Kind::Expect || now + 1e-9 < s.at) continue;
    s.done = true;
    Run(s);
    if (failed_) return;
  }
}

void Scenario::OnEndOfFrame() {
  double now = engine_.realtime();
  auto& lines = watcher_->lines;
  while (nextExpect_ < steps_.size() && !failed_) {
    Step& s = steps_[nextExpect_];
    if (s.kind != Step::Kind::Expect) {
      ++nextExpect_;
      continue;
    }
    bool met = false;
    for (size_t i = watcher_->from; i < lines.size(); ++i) {
      const LogLine& l = lines[i];
      if (l.text.rfind("scenario ", 0) == 0) continue;  // our own failure lines
      bool match =
          s.regex ? std::regex_search(l.text, *s.re) : l.text.find(s.name) != std::string::npos;
      if (match && engine_.realtime() + 1e-9 >= s.after) {
        watcher_->from = i + 1;
        met = true;
        break;
      }
    }
    if (met) {
      s.done = true;
      Log::Infof("scenario: step {} met: \"{}\"", s.index, s.name);
      ++nextExpect_;
      continue;
    }
    if (s.before >= 0 && now > s.before + 1e-9)
      Fail(s, fmt::format("expected a log line \"{}\" before {} s; not seen", s.name, s.before));
    break;
  }
  // Everything else done and nothing left to wait for: end the run.
  bool allDone = std::all_of(steps_.begin(), steps_.end(), [](const Step& s) {
    return s.done && (s.kind != Step::Kind::Axis || s.duration < 0 || s.released);
  });
  if (allDone && !steps_.empty() && !engine_.quitRequested()) engine_.Quit(failed_ ? 1 : 0);
}

int Scenario::Finish() {
  OnEndOfFrame();
  for (Step& s : steps_)
    if (s.kind == Step::Kind::Expect && !s.done) {
      Fail(s, fmt::format("expected a log line \"{}\"; the run ended without it", s.name));
      break;
    }
  return failed_ ? 1 : 0;
}

}  // namespace wh
