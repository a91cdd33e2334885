// Inserts tasks and prints each number it is given, one a line.
// Arguments: settings path, last-run path, number of tasks.

#include <cstdio>
#include <cstdlib>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
#include "zrsched/config_store.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  g_szZEDORIR = argv[1];
  g_sLastRunDat = argv[2];
  // The same machine-wide mutex as every other process of the scheduler.
  if (!g_hReadWriteMutex) g_hReadWriteMutex = CreateMutexA(nullptr, FALSE, "Global\\Korrimat_Read_Write_Mutex");
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    CTaskConfig task;
    std::printf("%u\n", ConfigInsertTask(task));
  }
  return 0;
}
