#pragma once
// Turns one g++ warning off for the lines between ARB_GCC_IGNORE_BEGIN("-Wname") and
// ARB_GCC_IGNORE_END, for the warnings that g++ 12 gives on correct code: its optimiser
// analyses inlined standard-library code (std::string's _M_replace, std::vector's range
// insert) along paths the caller never takes. Each use says on its line which warning it
// is and why the code is right; nothing else is silenced. With clang (which does not know
// every one of these names and would warn about the pragma) the two macros are empty.
#if defined(__GNUC__) && !defined(__clang__)
#define ARB_GCC_PRAGMA(text) _Pragma(#text)
#define ARB_GCC_IGNORE_BEGIN(warning) _Pragma("GCC diagnostic push") ARB_GCC_PRAGMA(GCC diagnostic ignored warning)
#define ARB_GCC_IGNORE_END _Pragma("GCC diagnostic pop")
#else
#define ARB_GCC_IGNORE_BEGIN(warning)
#define ARB_GCC_IGNORE_END
#endif
