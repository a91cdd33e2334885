#!/usr/bin/env bash
# libzrsched.so exports its interface and nothing of its inner working.
set -euo pipefail
build=$1
symbols=$(nm -DC --defined-only "$build"/libzrsched.so)

missing=0
for wanted in 'repeter_jour::GetSec() const' 'FREQUENCE::GetFreqType() const' \
              'ne_pas_entre::CheckOutHour(CTime) const' 'strListDate::InitList(CStringList*)' \
              'EXCLUSIONS::GetFetesStruct()' 'CTaskConfig::GetStrLance() const' \
              'CTaskConfig::SetGlobalHolidaysFlagFromString(CString)' 'CTaskConfig::s_pSchedConfig' \
              'CTaskConfig::GetFeteDate(CString&)' 'CTaskConfig::SetFeteDate(CString)' \
              'CSchedConfig::CSchedConfig(CSchedConfig const&)' 'CSchedConfig::GetHolidayListToString(CString&) const' \
              'CSchedConfig::SetMailTaskListFromString(CString)' 'CTime::GetDayOfWeek() const'; do
  if ! grep -qF -- "$wanted" <<<"$symbols"; then
    echo "not exported: $wanted"
    missing=1
  fi
done

# The plain functions of the interface, by name.
for name in ConfigWriteScheduler ConfigReadScheduler ConfigInsertTask ConfigModifyTask ConfigDeleteTask \
            ConfigReadTask ConfigGetAllTaskIDs ConfigRemoveAllIDs ConfigWriteTaskLRI DumpTree \
            GetVardekoRootDir GetSchedulerRootDir OnWindowsNT4 OnWindows2000 OnWindowsXP OnWindowsServer2003 \
            LogEvent PostMessageToQueue GetNextMessageFromQueue ResetMessageQueue GetLastError SetLastError \
            Interface_GetMailPort CTaskConfig::GetTimer CTaskConfig::GetAddedFreeTime CTaskConfig::GetFreeTime \
            CTaskConfig::Exclusion CTaskConfig::OKRepeterMois; do
  if ! grep -qE " $name\(" <<<"$symbols"; then
    echo "not exported: $name"
    missing=1
  fi
done

if grep -E ' zrsched::' <<<"$symbols"; then
  echo "internal symbols are exported"
  missing=1
fi

# Nothing of the C++ library: no template instances, no type information of
# its types, and no GNU-unique symbols, which would keep the library from
# being unloaded.
if grep -E ' [A-Za-z] (std::|__gnu_cxx::|typeinfo|vtable for std::)' <<<"$symbols"; then
  echo "C++ library symbols are exported"
  missing=1
fi
if nm -D --defined-only "$build"/libzrsched.so | grep -E ' [uVW] '; then
  echo "unique, weak or template symbols are exported"
  missing=1
fi
exit "$missing"
