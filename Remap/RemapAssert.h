// Precondition checks of the projection engine. They guard against programming
// errors, stay active in release builds and stop the program with a message
// naming the condition, the function and the file, e.g.
//   Assertion failed: (M1.nCols == M2.nRows), function operator*, file Remap/Matrix.
#pragma once

[[noreturn]] void RemapAssertFailed(const char* condition, const char* function, const char* file);

// file is the source file without its extension ("Remap/Matrix").
#define REMAP_ASSERT(cond, function, file)                                                         \
    (__builtin_expect(static_cast<bool>(cond), 1) ? static_cast<void>(0)                           \
                                                  : RemapAssertFailed(#cond, function, file))
