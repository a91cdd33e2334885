#pragma once

// Settings that the scheduler's processes take from their environment
// (ZRSCHED_STATE_DIR, ZRSCHED_GROUP, ZRSCHED_SCRAMBLE_KEY, ...).

namespace zrsched {

// The setting's text; null when it is missing or empty, and always null in
// a process that runs with rights its starter lacks (set-user-ID or
// set-group-ID), so that the starter cannot steer it through its own
// environment.
const char* EnvironmentSetting(const char* name);

}  // namespace zrsched
