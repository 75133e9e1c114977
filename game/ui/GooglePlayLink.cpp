/*
 * Builds a store page address from a base address and an application identifier. Address refuses
 * bad input first, then trims the base, appends the fixed path and query key, and encodes only the
 * identifier.
 */
#include "game/ui/GooglePlayLink.h"

#include <stdexcept>

namespace GameUI {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Drops the whole run of slashes, not just one, because DetailsPath brings its own leading slash.
std::string_view WithoutTrailingSlash(std::string_view address) {
    while (!address.empty() && address.back() == '/') {
        address.remove_suffix(1);
    }
    return address;
}

}  // namespace

std::string GooglePlayLink::CheckStoreAddress(std::string_view address) {
    std::string_view rest;
    // The match is case-sensitive, so a scheme in capitals is refused.
    if (address.starts_with("https://")) {
        rest = address.substr(8);
    } else if (address.starts_with("http://")) {
        rest = address.substr(7);
    } else {
        return "not an http or https address";
    }
    if (rest.empty() || rest.front() == '/') {
        return "has no host";
    }
    for (const char ch : address) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters in the test below.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) {
            return "has a space or control character";
        }
        // The path and query are appended to this address, so they would end up inside an earlier
        // query or fragment.
        if (c == '?' || c == '#') {
            return "must end with its path (no query or fragment)";
        }
    }
    return {};
}

std::string GooglePlayLink::UrlEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first, then low: '/' is 0x2F, giving Hex[2] and Hex[15], so "a/b" becomes
            // "a%2Fb".
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 0x0f]);
        }
    }
    return out;
}

std::string GooglePlayLink::Address(std::string_view storeAddress, std::string_view applicationId) {
    if (const std::string why = CheckStoreAddress(storeAddress); !why.empty()) {
        throw std::invalid_argument("store address \"" + std::string(storeAddress) + "\": " + why);
    }
    if (applicationId.empty()) {
        throw std::invalid_argument("the application identifier is empty");
    }
    std::string url(WithoutTrailingSlash(storeAddress));
    url += DetailsPath;
    url += '?';
    url += IdKey;
    url += '=';
    url += UrlEncode(applicationId);
    return url;
}

}  // namespace GameUI
