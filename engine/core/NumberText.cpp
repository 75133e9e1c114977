#include "engine/core/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Engine {

namespace {

template <typename T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, nullptr);
    } else {
        return std::strtod(text, nullptr);
    }
}

// Significant digits and the exponent of the first: value ~ d.ddd x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal Nearest(double value, int precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    Decimal decimal;
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (std::isdigit(static_cast<unsigned char>(*c))) {
            decimal.digits += *c;
        }
    }
    decimal.exponent = std::atoi(c + 1);
    return decimal;
}

// The next decimal up with as many digits.
Decimal NextUp(Decimal decimal) {
    for (size_t i = decimal.digits.size(); i-- > 0;) {
        if (decimal.digits[i] != '9') {
            ++decimal.digits[i];
            return decimal;
        }
        decimal.digits[i] = '0';
    }
    decimal.digits.insert(decimal.digits.begin(), '1');
    decimal.digits.pop_back();
    ++decimal.exponent;
    return decimal;
}

template <typename T>
bool ReadsBackAs(const Decimal& decimal, T value) {
    char text[64];
    std::snprintf(text, sizeof text, "%c.%se%d", decimal.digits[0], decimal.digits.c_str() + 1, decimal.exponent);
    return ReadBack<T>(text) == value;
}

// The shortest digits that read back as `value` (finite, positive); of two such, the nearer. printf rounds
// correctly, so at each length the nearest decimal is tried first; the one above it can still read back
// when it is farther but the value is a power of two, whose gap to the next value up is twice the gap below.
template <typename T>
Decimal ShortestDigits(T value) {
    const int most = std::numeric_limits<T>::max_digits10;
    Decimal found;
    for (int precision = 1; precision <= most; ++precision) {
        found = Nearest(static_cast<double>(value), precision);
        if (ReadsBackAs(found, value) || precision == most) {
            break;
        }
        const Decimal up = NextUp(found);
        if (ReadsBackAs(up, value)) {
            found = up;
            break;
        }
    }
    while (found.digits.size() > 1 && found.digits.back() == '0') {
        found.digits.pop_back();
    }
    return found;
}

std::string Scientific(const std::string& digits, int exponent) {
    std::string text(1, digits[0]);
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

// Plain notation. A whole number is written exactly (printf's "%.0f"): beyond the float's run of
// consecutive integers that is the value itself, not the shortest digits padded with zeros.
template <typename T>
std::string Fixed(T magnitude, const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    if (exponent >= count - 1) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(magnitude));
        return text;
    }
    if (exponent >= 0) {
        return digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
               digits.substr(static_cast<size_t>(exponent) + 1);
    }
    return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
}

enum class Notation { Shortest, Fixed };

template <typename T>
std::string FormatAs(T value, Notation notation) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) {
        return sign + "nan";
    }
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0) {
        return sign + "0";
    }
    const T magnitude = std::fabs(value);
    const Decimal shortest = ShortestDigits(magnitude);
    const std::string& digits = shortest.digits;
    const int exponent = shortest.exponent;
    if (notation == Notation::Fixed) {
        return sign + Fixed(magnitude, digits, exponent);
    }
    const std::string scientific = Scientific(digits, exponent);
    // The plain form's length follows from the digits alone; only build it when it wins.
    const int count = static_cast<int>(digits.size());
    const int fixedLength = exponent >= count - 1 ? exponent + 1
                            : exponent >= 0       ? count + 1
                                                  : count + 1 - exponent;
    if (fixedLength <= static_cast<int>(scientific.size())) {
        return sign + Fixed(magnitude, digits, exponent);
    }
    return sign + scientific;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

bool IsDecimal(std::string_view text) {
    size_t i = 0;
    size_t mantissaDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == text.size();
}

}  // namespace

std::string NumberText::Format(float value) { return FormatAs(value, Notation::Shortest); }

std::string NumberText::Format(double value) { return FormatAs(value, Notation::Shortest); }

std::string NumberText::FormatFixed(float value) { return FormatAs(value, Notation::Fixed); }

std::optional<double> NumberText::ParseDouble(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    if (EqualsIgnoringCase(body, "inf") || EqualsIgnoringCase(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (EqualsIgnoringCase(body, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    }
    if (!IsDecimal(body)) {
        return std::nullopt;
    }
    // The text is checked above, so strtod reads all of it; it only rounds.
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    if (errno == ERANGE && (std::isinf(value) || value == 0.0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace Engine
