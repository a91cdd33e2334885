// "zrsched ids ...": the six identifiers that the scheduler's processes
// publish to each other in the shared block.

#include <strings.h>

#include <iomanip>
#include <iostream>
#include <optional>
#include <string>

#include "access_problem.h"
#include "block_holders.h"
#include "command.h"
#include "exit_status.h"
#include "json_output.h"
#include "numbers.h"
#include "value_names.h"
#include "zrsched/shared_ids.h"

namespace zrcli {
namespace {

// One entry per identifier, with get and set adapted to one signature so the commands can treat
// all six alike; get widens the value to int64_t so both signed and unsigned values print as
// numbers.
struct SharedId {
  const char* name;
  bool is_signed;
  int64_t (*get)();
  void (*set)(uint32_t value);
  void (*reset)();  // null when the identifier has no reset of its own
};

// Identifiers the library holds as pointers are shown and set as 32-bit numbers through uintptr_t;
// FromPointer keeps only the low 32 bits.
void* AsPointer(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
uint32_t FromPointer(void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }

// The order of this table is the order of show's output and of SharedIdNames.
const SharedId kIds[] = {
    {"SST_ID", true, [] { return int64_t{Interface_GetSST_ID()}; },
     [](uint32_t v) { Interface_SetSST_ID(static_cast<LONG>(v)); }, Interface_ResetSST_ID},
    {"ConfigID", true, [] { return int64_t{Interface_GetConfigID()}; },
     [](uint32_t v) { Interface_SetConfigID(static_cast<LONG>(v)); }, Interface_ResetConfigID},
    {"Ind_ID_Process", false, [] { return int64_t{FromPointer(Interface_GetInd_ID_Process())}; },
     [](uint32_t v) { Interface_SetInd_ID_Process(AsPointer(v)); }, nullptr},
    {"ConfigHWND", false, [] { return int64_t{FromPointer(Interface_GetConfigHWND())}; },
     [](uint32_t v) { Interface_SetConfigHWND(AsPointer(v)); }, nullptr},
    {"IndHWND", false, [] { return int64_t{FromPointer(Interface_GetIndHWND())}; },
     [](uint32_t v) { Interface_SetIndHWND(AsPointer(v)); }, nullptr},
    {"IndicatorPID", false, [] { return int64_t{Interface_GetIndicatorPID()}; },
     [](uint32_t v) { Interface_SetIndicatorPID(v); }, nullptr},
};

// value_or supplies a general reason when SharedBlockProblem gives none.
std::string NoBlock() {
  return "the shared block is not available (" + SharedBlockProblem().value_or("it could not be set up") + ")";
}

std::string Names() {
  std::string names;
  for (const std::string& name : SharedIdNames()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

const SharedId& Find(const std::string& name) {
  for (const SharedId& id : kIds) {
    // strcasecmp makes names case-insensitive, so "sst_id" finds SST_ID.
    if (strcasecmp(name.c_str(), id.name) == 0) return id;
  }
  // An unknown name is a usage error, and the message lists every valid name.
  throw UsageError("unknown identifier '" + name + "' (" + Names() + ")");
}

int Show(const ParsedArgs& args) {
  // Without the shared block every identifier would read as 0.
  if (SharedBlockProblem()) throw OperationFailed(NoBlock());
  JsonWriter json(std::cout);
  if (args.Json()) json.BeginObject();
  for (const SharedId& id : kIds) {
    if (args.Json()) {
      json.Field(id.name, id.get());
    } else {
      // Names are padded to 16 columns, which is wider than the longest name, Ind_ID_Process (14
      // characters).
      std::cout << std::left << std::setw(16) << id.name << id.get() << "\n";
    }
  }
  if (args.Json()) json.EndObject().Finish();
  return kExitOk;
}

int Set(const ParsedArgs& args) {
  const SharedId& id = Find(args.Operands()[0]);
  const std::string& text = args.Operands()[1];
  // A signed identifier stores the bits of its value: -1 becomes 0xFFFFFFFF here, and the LONG
  // cast in set turns it back into -1. The value is parsed before the block checks, so a bad value
  // is a usage error even when there is no block.
  uint32_t value = id.is_signed ? static_cast<uint32_t>(ParseSigned(text, id.name)) : ParseUnsigned(text, id.name);
  if (SharedBlockProblem()) throw OperationFailed(NoBlock());
  // The value only lives while some process holds the block, so the set is refused when this
  // process would be the only holder.
  if (!AnotherProcessHoldsSharedBlock()) {
    throw OperationFailed(std::string(id.name) +
                          " was not set: no process of the scheduler is running, and the value would be lost when "
                          "this one ends");
  }
  id.set(value);
  // The library's setters do nothing when there is no shared block.
  if (static_cast<uint32_t>(id.get()) != value)
    throw OperationFailed(std::string(id.name) + " was not set: " + NoBlock());
  std::cout << id.name << " = " << id.get() << "\n";
  return kExitOk;
}

int Reset(const ParsedArgs& args) {
  const SharedId& id = Find(args.Operands()[0]);
  if (id.reset == nullptr) {
    throw UsageError(std::string(id.name) + " has no reset; only SST_ID and ConfigID do (use 'ids set " + id.name +
                     " 0')");
  }
  id.reset();
  // The value printed is read back after the reset, so the output shows what the block now holds.
  std::cout << id.name << " = " << id.get() << "\n";
  return kExitOk;
}

}  // namespace

// Names come in table order; Names() joins them for the unknown-identifier message.
std::vector<std::string> SharedIdNames() {
  std::vector<std::string> names;
  for (const SharedId& id : kIds) names.push_back(id.name);
  return names;
}

std::vector<Command> IdsCommands() {
  const char* help =
      "Identifiers: SST_ID and ConfigID (signed), Ind_ID_Process, ConfigHWND, IndHWND and\n"
      "IndicatorPID (unsigned 32-bit). Their meaning belongs to the scheduler's programs.\n"
      "Names are not case-sensitive. A set is refused while no other process of the\n"
      "scheduler holds the shared block: the value would go away with this one.";
  // Only show prints data, so only show takes --json. Set and reset require exactly two and one
  // operands, so Operands()[0] and [1] exist when they run.
  return {
      {{"ids", "show"}, "", 0, 0, "show the shared identifiers", help, {}, true, Show},
      {{"ids", "set"}, "NAME VALUE", 2, 2, "set a shared identifier", help, {}, false, Set},
      {{"ids", "reset"}, "NAME", 1, 1, "reset SST_ID or ConfigID to 0", help, {}, false, Reset},
  };
}

}  // namespace zrcli
