#pragma once

// Marks what libzrsched.so exports. Everything else in the library is built
// with hidden visibility and stays internal.
#define ZRSCHED_API __attribute__((visibility("default")))
