#pragma once

// Marks what libzrsched.so exports. Everything else in the library is built
// with hidden visibility and stays internal.
#ifdef _WIN32
#ifdef ZRSCHED_BUILDING
#define ZRSCHED_API __declspec(dllexport)
#else
#define ZRSCHED_API __declspec(dllimport)
#endif
#else
#define ZRSCHED_API __attribute__((visibility("default")))
#endif
