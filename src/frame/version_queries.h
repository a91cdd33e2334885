#pragma once

// The cached answers of the Windows version queries.

namespace zrsched {

// Makes every version query ask the system again at its next call (tests
// only: the answers are otherwise kept for the life of the process).
void ForgetVersionAnswers();

}  // namespace zrsched
