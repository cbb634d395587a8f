#pragma once
// A component that records its lifecycle calls into a shared journal.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wh::test {

struct Journal {
  std::vector<std::string> lines;
  int Index(const std::string& s) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == s) return static_cast<int>(i);
    return -1;
  }
  int Count(const std::string& s) const {
    int n = 0;
    for (auto& l : lines) n += l == s;
    return n;
  }
};

class Recorder : public Component {
 public:
  // Where new recorders write; set before a load, since Awake runs before any field is set in code.
  static inline Journal* defaultJournal = nullptr;
  Journal* journal = defaultJournal;
  std::string id;
  int updates = 0;
  void Note(const char* what) {
    if (journal) journal->lines.push_back((id.empty() ? name() : id) + "." + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    ++updates;
    Note("Update");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

}  // namespace wh::test
