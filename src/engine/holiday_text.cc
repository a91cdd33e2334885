/*
 * Converts the task's holiday list to and from its text form.
 */
#include "model/list_text.h"
#include "zrsched/task_config.h"

void CTaskConfig::GetFeteDate(CString& text) { zrsched::ListToText(Exclus.Fetes, text); }

void CTaskConfig::SetFeteDate(CString text) { zrsched::ListFromText(text, Exclus.Fetes); }
