#pragma once

// The sessions that the crash tests interrupt. Session k leaves the file in
// state k: the storage "Keep" that session 0 wrote and never changes
// again, plus a storage "Task" and a stream "Last" whose content depends on
// k (sizes on both sides of the mini stream cutoff). Every state is thus
// known in advance, and a file found after a crash must hold one of them.

#include <string>

#include "compound_test_support.h"

namespace compound_test {

inline size_t DataSize(int k) {
  const size_t sizes[] = {10, 5000, 64, 70000, 4095, 4097, 300, 9000};
  return sizes[k % 8];
}

inline Tree StateAfterSession(int k) {
  Tree tree{{"Keep", std::nullopt}, {"Keep/a", Pattern(3000, 99)}, {"Keep/b", Pattern(20000, 98)}};
  if (k == 0) return tree;
  tree["Task"] = std::nullopt;
  tree["Task/Counter"] = std::to_string(k);
  tree["Task/Data"] = Pattern(DataSize(k), k);
  tree["Task/Sub"] = std::nullopt;
  tree["Task/Sub/x"] = Pattern(100, k);
  tree["Last"] = Pattern(50 + (k % 7) * 1000, k);
  return tree;
}

// Writes state k over state k - 1 in one open-to-release session: a
// storage destroyed and rebuilt, a stream replaced. With big, "Task/Data"
// also grows by several megabytes, more than the session keeps in memory.
inline HRESULT RunSession(const std::string& path, int k, bool big = false) {
  if (k == 0) return WriteTree(path, StateAfterSession(0));
  ComPtr<IStorage> root;
  HRESULT result = Open(path, 0x12, &root);
  if (FAILED(result)) return result;
  root->DestroyElement(u"Task");
  Tree tree = StateAfterSession(k);
  Tree task;
  for (const auto& [element, content] : tree) {
    if (element.rfind("Task", 0) == 0 || element == "Last") task[element] = content;
  }
  if (big) task["Task/Data"] = Pattern(5 << 19, k);
  return WriteTree(root.Get(), task);
}

inline Tree StateAfterBigSession(int k) {
  Tree tree = StateAfterSession(k);
  tree["Task/Data"] = Pattern(5 << 19, k);
  return tree;
}

}  // namespace compound_test
