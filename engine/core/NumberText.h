#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Numbers as text, the same on every build (the browser's C++ library has no floating-point
// to_chars/from_chars). Formatting gives the shortest text that reads back as the same value, in plain
// notation or scientific ("1e+10"), whichever is shorter (plain on a tie); "inf", "-inf", "nan" for
// the special values.
class NumberText {
public:
    static std::string Format(float value);
    static std::string Format(double value);
    // Always plain notation ("0.0001", "1080"), still the shortest that reads back the same.
    static std::string FormatFixed(float value);

    // The whole text must be one number: an optional '-', digits with at most one '.', an optional
    // exponent ("e-3"), or "inf", "infinity", "nan" in any case. No spaces, no '+' sign, no hexadecimal;
    // a value beyond the range of double is refused too.
    static std::optional<double> ParseDouble(std::string_view text);
};

}  // namespace Engine
