#pragma once

// What a task storage holds, decoded once: each value stream met, in the
// order met, as the text or record it gives. Applying them to a task sets
// the fields a read of the storage sets, and leaves the others as they
// were, so a task read again needs no walk of the settings file.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/structured_storage.h"
#include "zrsched/cstring.h"
#include "zrsched/schedule_records.h"
#include "zrsched/task_config.h"

namespace zrsched {

class TaskValues {
 public:
  using Value = std::variant<CString, FREQUENCE, ne_pas_entre, semaine>;

  // Decodes the stream name into the value it gives; a name that stands
  // for no field is passed over.
  void Read(IStream* stream, const CString& name);
  // Sets the fields of task as a read of the storage would.
  void ApplyTo(CTaskConfig& task) const;
  // About what the values take in memory.
  size_t Bytes() const;

 private:
  struct Field {
    uint8_t field;  // index of the text field, for a text
    Value value;
  };
  std::vector<Field> fields_;
};

// The values of every stream below storage, at any depth.
TaskValues ReadTaskValues(IStorage* storage);

}  // namespace zrsched
