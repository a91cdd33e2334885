/*
 * Checks how RunStoreOperation turns what a store operation returns or throws into a result code.
 * It also checks that both the task reader and the scheduler reader fail on an element of a kind
 * the store never writes. That second test uses a hand-made IStorage whose only working call is
 * EnumElements, which yields a single lock-bytes element.
 */
#include "store/store_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "platform/structured_storage.h"
#include "store/scheduler_storage.h"
#include "store/task_storage.h"

namespace zrsched {
namespace {

// One operation to run through RunStoreOperation and the code it must give; what labels the case
// when an expectation fails.
struct FrameCase {
  const char* what;
  std::function<unsigned int()> work;
  unsigned int result;
};

TEST(StoreFrameTest, MapsFailureSignalsToResultCodes) {
  // A returned value passes through unchanged, a storage failure gives its own storage code, and a
  // general failure and any other exception both give 1.
  const FrameCase cases[] = {
      {"success value", [] { return 42u; }, 42u},
      {"storage failure", []() -> unsigned int { ThrowStorageFailure(STG_E_ACCESSDENIED); }, 0x80030005u},
      {"general failure", []() -> unsigned int { ThrowGeneralFailure(); }, 1u},
      {"other exception", []() -> unsigned int { throw std::runtime_error("x"); }, 1u},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(RunStoreOperation(c.work), c.result) << c.what;
}

// A storage whose single element is of a kind the store never writes.
class StorageWithLockBytes : public IStorage {
 public:
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateStream(const WCHAR*, DWORD, DWORD, DWORD, IStream**) override { return E_FAIL; }
  HRESULT OpenStream(const WCHAR*, void*, DWORD, DWORD, IStream**) override { return E_FAIL; }
  HRESULT CreateStorage(const WCHAR*, DWORD, DWORD, DWORD, IStorage**) override { return E_FAIL; }
  HRESULT OpenStorage(const WCHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override { return E_FAIL; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
    *elements = new OneElement;
    return S_OK;
  }
  HRESULT DestroyElement(const WCHAR*) override { return E_FAIL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_FAIL; }
  HRESULT Commit(DWORD) override { return E_FAIL; }
  HRESULT Revert() override { return E_FAIL; }

 private:
  // Enumerator handed out by EnumElements: the first Next fills in the one element, with a name
  // from malloc that the caller then owns, and every later Next gives S_FALSE; the reference count
  // starts at 1 and the object deletes itself when it drops to zero.
  class OneElement : public IEnumSTATSTG {
   public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
      if (--references_ > 0) return references_;
      delete this;
      return 0;
    }
    HRESULT Next(ULONG, STATSTG* element, ULONG*) override {
      if (given_) return S_FALSE;
      given_ = true;
      *element = STATSTG{};
      element->pwcsName = static_cast<WCHAR*>(std::malloc(sizeof u"Odd"));
      std::memcpy(element->pwcsName, u"Odd", sizeof u"Odd");
      element->type = STGTY_LOCKBYTES;
      return S_OK;
    }

   private:
    ULONG references_ = 1;
    bool given_ = false;
  };
};

// Both readers walk the same enumeration, so each must turn the lock-bytes element into a general
// failure, code 1, through RunStoreOperation.
TEST(StoreFrameTest, ElementOfAnotherKindIsAGeneralFailure) {
  StorageWithLockBytes storage;
  CTaskConfig task;
  EXPECT_EQ(RunStoreOperation([&] {
              ReadTaskValues(&storage).ApplyTo(task);
              return kStoreSuccess;
            }),
            1u);
  CSchedConfig config;
  EXPECT_EQ(RunStoreOperation([&] {
              ReadSchedulerStorage(&storage, config);
              return kStoreSuccess;
            }),
            1u);
}

}  // namespace
}  // namespace zrsched
