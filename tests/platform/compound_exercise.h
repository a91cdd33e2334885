#pragma once

// Puts a compound file of unknown content through every operation, as a
// reader and then as a writer, with bounded work: the fuzz target and the
// corpus replay of the test suite share it. Damaged input must end in
// failing calls, never in a crash, a hang or a read outside the file.

#include <string>

#include "compound_test_support.h"

namespace compound_test {

struct ExerciseBudget {
  int elements = 2000;
  size_t bytes = 4 << 20;
};

inline void Walk(IStorage* storage, int depth, ExerciseBudget& budget) {
  ComPtr<IEnumSTATSTG> elements;
  if (depth > 12 || FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive()))) return;
  STATSTG stat;
  while (budget.elements-- > 0 && elements->Next(1, &stat, nullptr) == S_OK) {
    if (stat.type == STGTY_STORAGE) {
      ComPtr<IStorage> child;
      if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, 0x10, nullptr, 0, child.Receive()))) {
        STATSTG own;
        if (SUCCEEDED(child->Stat(&own, STATFLAG_DEFAULT))) CoTaskMemFree(own.pwcsName);
        Walk(child.Get(), depth + 1, budget);
      }
    } else {
      ComPtr<IStream> stream;
      if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, 0x10, 0, stream.Receive()))) {
        char buffer[8192];
        ULONG got = 0;
        while (budget.bytes > 0 && SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
          budget.bytes -= std::min<size_t>(budget.bytes, got);
        }
      }
    }
    CoTaskMemFree(stat.pwcsName);
  }
}

// The name of the first child of a storage, if any.
inline std::u16string FirstChild(IStorage* storage) {
  ComPtr<IEnumSTATSTG> elements;
  STATSTG stat;
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive())) || elements->Next(1, &stat, nullptr) != S_OK) {
    return {};
  }
  std::u16string name = stat.pwcsName;
  CoTaskMemFree(stat.pwcsName);
  return name;
}

inline void ExerciseCompoundFile(const std::string& path) {
  {
    ComPtr<IStorage> root;
    ExerciseBudget budget;
    if (SUCCEEDED(Open(path, 0x10, &root))) Walk(root.Get(), 0, budget);
  }
  {
    ComPtr<IStorage> root;
    if (SUCCEEDED(Open(path, 0x12, &root))) {
      std::u16string first = FirstChild(root.Get());
      if (!first.empty()) root->DestroyElement(first.c_str());
      PutStream(root.Get(), "Added", Pattern(5000, 1));
      ComPtr<IStorage> storage;
      if (SUCCEEDED(root->CreateStorage(u"New", 0x1012, 0, 0, storage.Receive()))) {
        PutStream(storage.Get(), "small", "abc");
      }
    }
  }
  ComPtr<IStorage> root;
  ExerciseBudget budget;
  if (SUCCEEDED(Open(path, 0x10, &root))) Walk(root.Get(), 0, budget);
}

}  // namespace compound_test
