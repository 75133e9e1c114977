#pragma once

#include <cstring>
#include <type_traits>

namespace Engine {

// The bits of `from` read as a `To` (std::bit_cast, which the browser build's C++ library lacks).
template <typename To, typename From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace Engine
