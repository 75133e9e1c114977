#pragma once

#include <string>

namespace GameUI {

// Hands a web address to the platform (the user's browser or store app). Behind an interface so that tests
// and tools can see what would be opened without opening anything.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;

    // Whether the address was handed over; a failure is logged by the opener and the game goes on.
    virtual bool Open(const std::string& url) = 0;
};

}  // namespace GameUI
