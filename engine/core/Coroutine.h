#pragma once

// The coroutine library under its standard names. The browser build's library (libc++ 13) has it only
// in <experimental/coroutine>, in std::experimental: there the names the engine uses are brought into
// std, so one code path compiles on both. coroutine_traits stays where it is: the compiler looks for it
// itself and refuses to find it in both namespaces.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// The compiler takes coroutine_traits from std::experimental there, and warns that it will not for
// long: it is the only place this library has.
#if defined(__clang__) && __has_warning("-Wdeprecated-experimental-coroutine")
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace std {
using experimental::coroutine_handle;
using experimental::noop_coroutine;
using experimental::noop_coroutine_handle;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif
