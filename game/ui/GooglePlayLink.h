#pragma once

#include <string>
#include <string_view>

namespace GameUI {

// The store's app-details page of an application: <store address>/store/apps/details?id=<identifier>, the
// identifier URL-encoded. The store address and the identifier are settings (the rate-us template); the
// code holds only the page's path and query key.
class GooglePlayLink {
public:
    static constexpr std::string_view DefaultStoreAddress = "https://play.google.com";
    static constexpr std::string_view DetailsPath = "/store/apps/details";
    static constexpr std::string_view IdKey = "id";

    // The page's address. `storeAddress` must pass CheckStoreAddress (a trailing '/' is dropped) and
    // `applicationId` must not be empty; otherwise std::invalid_argument says what is wrong.
    static std::string Address(std::string_view storeAddress, std::string_view applicationId);

    // Empty when `address` is an http or https address with a host and nothing after its path (no query,
    // fragment, spaces or control characters); otherwise why it is not.
    static std::string CheckStoreAddress(std::string_view address);

    // Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~), as %XX in upper case.
    static std::string UrlEncode(std::string_view text);
};

}  // namespace GameUI
