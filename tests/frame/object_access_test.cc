// The named kernel objects that the service (the local system account) and
// the users' programs share carry an access list of their own, whoever
// creates them: all access for the creating account, the local system
// account and the scheduler group, nothing for anyone else. A null list
// would open them to every account; the creator's default list would shut
// out the others.

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dll_main.h"
#include "frame/globals.h"
#include "ipc/shared_block.h"
#include "platform/kernel_objects.h"
#include "platform/win32/account_sids.h"

namespace {

using zrsched::Sid;

Sid CopyOf(PSID sid) {
  const BYTE* first = static_cast<const BYTE*>(sid);
  return Sid(first, first + GetLengthSid(sid));
}

// The accounts that object's access list grants all access to, in order;
// anything else the list holds (a denial, a partial grant) is reported as
// a failure.
std::vector<Sid> AccountsWithAllAccess(HANDLE object, const char* name) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<Sid> accounts;
  const DWORD read = GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                     nullptr, &descriptor);
  EXPECT_EQ(read, static_cast<DWORD>(ERROR_SUCCESS)) << name;
  if (read != ERROR_SUCCESS) return accounts;
  EXPECT_NE(dacl, nullptr) << name << " has a null access list, open to everyone";
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* entry = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&entry))) continue;
    EXPECT_EQ(entry->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << name << " entry " << i;
    // Kept as given, or mapped to the object's own rights.
    const bool all = entry->Mask == GENERIC_ALL || (entry->Mask & STANDARD_RIGHTS_REQUIRED) == STANDARD_RIGHTS_REQUIRED;
    EXPECT_TRUE(all) << name << " entry " << i << " grants " << std::hex << entry->Mask;
    accounts.push_back(CopyOf(&entry->SidStart));
  }
  LocalFree(descriptor);
  return accounts;
}

TEST(ObjectAccessTest, EveryNamedObjectIsOpenToTheCreatorTheServiceAndTheSchedulerGroupOnly) {
  // No group "zrsched" exists here, so the administrators stand for it.
  const std::vector<Sid> expected = {zrsched::CallerSid(), zrsched::WellKnownSid(WinLocalSystemSid),
                                     zrsched::WellKnownSid(WinBuiltinAdministratorsSid)};
  ASSERT_FALSE(expected[0].empty());
  // Made afresh, as a process that loads the library makes them.
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  struct Object {
    std::string name;
    HANDLE handle;
  };
  const HANDLE block = OpenFileMappingA(READ_CONTROL, FALSE, "Global\\Korrimat_Shared_Memory");
  ASSERT_NE(block, nullptr);
  const HANDLE board = OpenFileMappingA(READ_CONTROL, FALSE, "Global\\Korrimat_Store_Changes");
  ASSERT_NE(board, nullptr);
  std::vector<Object> objects = {{"the read/write mutex", g_hReadWriteMutex},
                                 {"the shared block", block},
                                 {"the store's board of changes", board}};
  for (int queue = 0; queue < zrsched::kQueueCount; ++queue) {
    objects.push_back({"mutex of queue " + std::to_string(queue), zrsched::QueueObjectsOf(queue).mutex});
    objects.push_back({"event of queue " + std::to_string(queue), zrsched::QueueObjectsOf(queue).event});
  }
  for (const Object& object : objects) {
    ASSERT_NE(object.handle, nullptr) << object.name;
    EXPECT_EQ(AccountsWithAllAccess(object.handle, object.name.c_str()), expected) << object.name;
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(object.handle, &flags)) << object.name;
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << object.name << " would pass to the tasks the service starts";
  }
  CloseHandle(board);
  CloseHandle(block);
}

}  // namespace
