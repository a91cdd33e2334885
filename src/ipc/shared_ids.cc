// The six identifiers published in the shared block's first 24 bytes.

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "ipc/shared_block.h"
#include "zrsched/shared_ids.h"

namespace zrsched {
namespace {

// Holds the block for the call. It yields 0 when there is no block or detach has begun, which
// looks the same as a stored 0.
template <typename Field>
Field Read(Field SharedIdentifiers::*field) {
  const SharedDataUse use;
  return use.block() ? std::atomic_ref<Field>(use.block()->ids.*field).load(std::memory_order_relaxed) : 0;
}

// type_identity_t keeps `value` from taking part in deduction, so the member pointer alone fixes
// Field and the value converts to it.
template <typename Field>
void Write(Field SharedIdentifiers::*field, std::type_identity_t<Field> value) {
  const SharedDataUse use;
  if (use.block()) std::atomic_ref<Field>(use.block()->ids.*field).store(value, std::memory_order_relaxed);
}

// An atomic exchange with a full barrier; the old value is not wanted.
void Exchange(int32_t SharedIdentifiers::*field, int32_t value) {
  // A missing block makes the exchange a silent no-op, as with Write.
  const SharedDataUse use;
  if (use.block()) std::atomic_ref<int32_t>(use.block()->ids.*field).exchange(value);
}

// Pointer-sized values keep their low 32 bits in the block.
uint32_t Low32(const void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }
// Zero-extends: the 32 stored bits become the pointer's low bits, and any higher bits are 0.
void* Widened(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace
}  // namespace zrsched

using zrsched::SharedIdentifiers;

// Set and Reset go through a full-barrier exchange, while Get is a relaxed load.
void Interface_SetSST_ID(LONG id) { zrsched::Exchange(&SharedIdentifiers::sst_id, id); }
LONG Interface_GetSST_ID() { return zrsched::Read(&SharedIdentifiers::sst_id); }
void Interface_ResetSST_ID() { zrsched::Exchange(&SharedIdentifiers::sst_id, 0); }

void Interface_SetConfigID(LONG id) { zrsched::Exchange(&SharedIdentifiers::config_id, id); }
LONG Interface_GetConfigID() { return zrsched::Read(&SharedIdentifiers::config_id); }
void Interface_ResetConfigID() { zrsched::Exchange(&SharedIdentifiers::config_id, 0); }

// Only the low 32 bits are kept, so on a 64-bit build a value above 0xFFFFFFFF comes back
// different.
void Interface_SetInd_ID_Process(void* process) {
  zrsched::Write(&SharedIdentifiers::ind_id_process, zrsched::Low32(process));
}
void* Interface_GetInd_ID_Process() { return zrsched::Widened(zrsched::Read(&SharedIdentifiers::ind_id_process)); }

void Interface_SetConfigHWND(HWND window) { zrsched::Write(&SharedIdentifiers::config_hwnd, zrsched::Low32(window)); }
// The window handle makes a round trip through its low 32 bits and is widened on the way back.
HWND Interface_GetConfigHWND() { return static_cast<HWND>(zrsched::Widened(zrsched::Read(&SharedIdentifiers::config_hwnd))); }

void Interface_SetIndHWND(HWND window) { zrsched::Write(&SharedIdentifiers::ind_hwnd, zrsched::Low32(window)); }
HWND Interface_GetIndHWND() { return static_cast<HWND>(zrsched::Widened(zrsched::Read(&SharedIdentifiers::ind_hwnd))); }

void Interface_SetIndicatorPID(DWORD pid) { zrsched::Write(&SharedIdentifiers::indicator_pid, pid); }
// 0 when the block is unavailable.
DWORD Interface_GetIndicatorPID() { return zrsched::Read(&SharedIdentifiers::indicator_pid); }
