// Builds a task with the installed library's model and prints what the
// library makes of it; exits 0 when the answers are the expected ones.

#include <zrsched/zrsched.h>

#include <cstdio>

int main() {
  CTaskConfig task;
  task.SetName("Consumer");
  FREQUENCE hourly(0, 0, repeter_jour(0, 1, 0, 0), repeter_mois());
  task.SetFreq(&hourly);
  CSchedConfig scheduler;
  std::printf("%s: frequency type %u every %u s, mail port %s\n", task.GetName().GetString(),
              task.GetFreq().GetFreqType(), task.GetFreq().GetSec(), scheduler.GetStrMailPort().GetString());
  bool expected = task.GetFreq().GetFreqType() == FREQ_DAY_REPEAT && task.GetFreq().GetSec() == 3600 &&
                  scheduler.GetStrMailPort() == "25";
  return expected ? 0 : 1;
}
