/*
 * Stores the scheduler's settings as named streams in a settings session's storage tree, and reads
 * them back. Writing puts the general values in a "Scheduler" storage under the root and the
 * default-user and mail values in a "Default_User" storage nested inside it, then commits the
 * session. Reading looks for a root storage of the requested name and hands each value stream to
 * ReadSchedulerValue, which finds a setter in kSchedulerFields by the stream's name alone. The
 * exported wrappers run this through RunStoreOperation; the write is bracketed by the operation
 * cache's change calls, and the read fills a copy first.
 */
#include "store/scheduler_storage.h"

#include <string_view>

#include "store/cache/operation.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"
#include "store/stored_number.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

// ConfigReadScheduler passes kSchedulerStorage as the storage to search for, so reads look for the
// same name that writes create.
const CString kSchedulerStorage = "Scheduler";
const CString kDefaultUserStorage = "Default_User";

// The holiday list is stored as text; the "Holiday" entry of kSchedulerFields parses it back with
// SetHolidayListFromString.
CString HolidayListText(const CSchedConfig& config) {
  CString text;
  config.GetHolidayListToString(text);
  return text;
}

// Stored as text; the "MailTaskList" entry of kSchedulerFields parses it back with
// SetMailTaskListFromString.
CString MailTaskListText(const CSchedConfig& config) {
  CString text;
  config.GetMailTaskListToString(text);
  return text;
}

// The lambdas in kSchedulerFields capture nothing, so they convert to this plain function pointer
// and the table can be constexpr.
struct SchedulerField {
  std::string_view name;
  void (*apply)(CSchedConfig& config, const CString& value);
};

// Which stream name sets which field; numbers are read as atoi reads them.
constexpr SchedulerField kSchedulerFields[] = {
    {"Icone", [](CSchedConfig& c, const CString& v) { c.SetIcone(ReadStoredNumber(v)); }},
    {"Delai", [](CSchedConfig& c, const CString& v) { c.SetDelai(ReadStoredNumber(v)); }},
    {"Timeout", [](CSchedConfig& c, const CString& v) { c.SetTimeout(ReadStoredNumber(v)); }},
    {"Holiday", [](CSchedConfig& c, const CString& v) { c.SetHolidayListFromString(v); }},
    {"DefUser", [](CSchedConfig& c, const CString& v) { c.SetDefUser(v); }},
    {"DefDom", [](CSchedConfig& c, const CString& v) { c.SetDefDom(v); }},
    {"DefPass", [](CSchedConfig& c, const CString& v) { c.SetDefPass(v); }},
    {"MailServer", [](CSchedConfig& c, const CString& v) { c.SetMailServer(v); }},
    {"MailPort", [](CSchedConfig& c, const CString& v) { c.SetMailPort(ReadStoredNumber(v)); }},
    {"MailAuth", [](CSchedConfig& c, const CString& v) { c.SetMailAuth(ReadStoredNumber(v)); }},
    {"MailUser", [](CSchedConfig& c, const CString& v) { c.SetMailUser(v); }},
    {"MailPass", [](CSchedConfig& c, const CString& v) { c.SetMailPass(v); }},
    {"MailTaskType", [](CSchedConfig& c, const CString& v) { c.SetMailNotificationType(ReadStoredNumber(v)); }},
    {"MailTaskList", [](CSchedConfig& c, const CString& v) { c.SetMailTaskListFromString(v); }},
};

}  // namespace

void WriteScheduler(const CSchedConfig& config) {
  SettingsSession session;
  const ComPtr<IStorage> scheduler = WriteStorage(session.root(), kSchedulerStorage);
  WriteStream(scheduler.Get(), "Icone", config.GetStrIcone());
  WriteStream(scheduler.Get(), "Delai", config.GetStrDelai());
  WriteStream(scheduler.Get(), "Timeout", config.GetStrTimeout());
  WriteStream(scheduler.Get(), "Holiday", HolidayListText(config));

  // Nested under the Scheduler storage, not under the root.
  const ComPtr<IStorage> default_user = WriteStorage(scheduler.Get(), kDefaultUserStorage);
  WriteStream(default_user.Get(), "DefUser", config.GetDefUser());
  WriteStream(default_user.Get(), "DefDom", config.GetDefDom());
  WriteStream(default_user.Get(), "DefPass", config.GetDefPass());
  WriteStream(default_user.Get(), "MailServer", config.GetMailServer());
  WriteStream(default_user.Get(), "MailPort", config.GetStrMailPort());
  WriteStream(default_user.Get(), "MailAuth", config.GetStrMailAuth());
  WriteStream(default_user.Get(), "MailUser", config.GetMailUser());
  WriteStream(default_user.Get(), "MailPass", config.GetMailPass());
  WriteStream(default_user.Get(), "MailTaskType", config.GetStrMailNotificationType());
  WriteStream(default_user.Get(), "MailTaskList", MailTaskListText(config));
  // Reached only when every stream above was written; a throw from any of them skips the commit.
  session.Commit();
}

void ReadScheduler(CSchedConfig& config, const CString& szStgSearch) {
  SettingsSession session;
  ForEachElement(session.root(), [&](const CString& name, DWORD type) {
    // Elements that are not storages, or have another name, are passed over. After the first match
    // is read, false is returned. When nothing matches, config is left as it was.
    if (type != STGTY_STORAGE || name != szStgSearch) return true;
    ReadSchedulerStorage(OpenChildStorage(session.root(), name, kOpenReadOnly).Get(), config);
    return false;
  });
}

void ReadSchedulerStorage(IStorage* storage, CSchedConfig& config) {
  ReadValueStreams(storage, [&](IStream* stream, const CString& name) { ReadSchedulerValue(stream, name, config); });
}

// A stream whose name is in no table entry is read and then ignored. Names are compared exactly,
// byte for byte.
void ReadSchedulerValue(IStream* stream, const CString& name, CSchedConfig& config) {
  const CString value = ReadStream(stream);
  for (const SchedulerField& field : kSchedulerFields) {
    if (name.View() == field.name) {
      field.apply(config, value);
      return;
    }
  }
}

}  // namespace zrsched

unsigned int ConfigWriteScheduler(const CSchedConfig& config) {
  return zrsched::RunStoreOperation([&] {
    zrsched::OperationCache cache;
    // EndChange is reached only when WriteScheduler returns without throwing, and it reports a
    // scheduler-settings change with 0 as its second value.
    cache.BeginChange();
    zrsched::WriteScheduler(config);
    cache.EndChange({zrsched::ChangeKind::kSchedulerSettings, 0});
    return zrsched::kStoreSuccess;
  });
}

unsigned int ConfigReadScheduler(CSchedConfig& config) {
  return zrsched::RunStoreOperation([&] {
    // Read into a copy: a read that fails halfway leaves the caller's
    // settings as they were. Assigned, not copy-constructed, so that the
    // copy has the lists too.
    CSchedConfig read;
    read = config;
    zrsched::ReadScheduler(read, zrsched::kSchedulerStorage);
    // Reached only when ReadScheduler returns without throwing.
    config = read;
    return zrsched::kStoreSuccess;
  });
}
