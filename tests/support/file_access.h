#pragma once

// Who may use a file, in the terms of the system: on POSIX its permission
// bits ("0660"); on Windows its access list, "protected" when nothing is
// inherited from the folder, then "account:r" or "account:rw" for each
// account it allows. Where the file system does not keep access lists (as
// under Wine, which keeps only what permission bits can say), tests of them
// skip: SKIP_UNLESS_ACCESS_IS_KEPT(folder).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>

#include <cstdio>
#endif

#ifdef _WIN32

inline std::string AccountName(PSID sid) {
  char name[256], domain[256];
  DWORD name_size = sizeof name, domain_size = sizeof domain;
  SID_NAME_USE use;
  return LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use) ? name : "?";
}

inline std::string FileAccess(const std::filesystem::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.string().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unreadable";
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  std::string text = (control & SE_DACL_PROTECTED) ? "protected" : "inherited";
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(acl, i, &entry)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const bool writes = (allowed->Mask & FILE_WRITE_DATA) != 0;
    text += " " + AccountName(const_cast<DWORD*>(&allowed->SidStart)) + (writes ? ":rw" : ":r");
  }
  LocalFree(descriptor);
  return text;
}

// Gives a probe file in folder an access list for the local system alone
// and reads it back.
inline bool AccessIsKept(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "access-probe";
  std::ofstream(probe).close();
  BYTE system[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof system;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = FILE_GENERIC_READ;
  entry.grfAccessMode = SET_ACCESS;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(system);
  PACL acl = nullptr;
  SetEntriesInAclA(1, &entry, nullptr, &acl);
  SetNamedSecurityInfoA(const_cast<char*>(probe.string().c_str()), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                        nullptr);
  LocalFree(acl);
  const bool kept = FileAccess(probe) == "protected SYSTEM:r";
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return kept;
}

// The caller and the local system get the owner's rights, the scheduler
// group (here, without such a group, the administrators) the group's.
inline std::string SchedulerOnlyAccess(unsigned permissions) {
  char user[256];
  DWORD size = sizeof user;
  const std::string caller = GetUserNameA(user, &size) ? user : "?";
  auto rights = [](unsigned bits) { return (bits & 2) ? ":rw" : ":r"; };
  return "protected " + caller + rights(permissions >> 6) + " SYSTEM" + rights(permissions >> 6) + " Administrators" +
         rights(permissions >> 3);
}

#else

inline std::string FileAccess(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "unreadable";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 0777));
  return text;
}

inline bool AccessIsKept(const std::filesystem::path&) { return true; }

inline std::string SchedulerOnlyAccess(unsigned permissions) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", permissions);
  return text;
}

#endif

#define SKIP_UNLESS_ACCESS_IS_KEPT(folder) \
  if (!AccessIsKept(folder)) GTEST_SKIP() << "this file system does not keep access lists"
