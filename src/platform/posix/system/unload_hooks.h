#pragma once

// What the stand-ins hold for the whole life of the library in a process
// (hive connections, the kernel-object namespace, the SIGBUS guard), let
// go when the library is unloaded, so that a program that loads and
// unloads it again and again keeps no descriptor or mapping of the
// unloaded copies. Each release leaves alone what a call still in progress
// or a handle still open uses.

namespace zrsched {

// Has release run at unload (once, however often it is asked for), the
// last asked for first.
void ReleaseAtUnload(void (*release)());

// Runs the releases; the loader's stand-in calls it after process detach.
void RunUnloadReleases();

}  // namespace zrsched
