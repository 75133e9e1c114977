#pragma once

#include <string>

#include "engine/storage/IKeyValueStore.h"

namespace Engine {

// The browser's window.localStorage. Built for the browser only (LocalStorage.cpp compiles to nothing
// elsewhere). Every call catches what the browser throws: a refused write (quota, private mode) comes
// back as Full, a missing or blocked localStorage (storage turned off, a SecurityError on access) as
// Unavailable, anything else as Failed; LastError() holds the browser's own words.
class LocalStorage final : public IKeyValueStore {
public:
    KeyValueStatus Get(std::string_view key, std::optional<std::string>& value) override;
    KeyValueStatus Set(std::string_view key, std::string_view value) override;
    KeyValueStatus Remove(std::string_view key) override;
    KeyValueStatus Keys(std::string_view prefix, std::vector<std::string>& keys) override;
    std::string LastError() const override { return _lastError; }

private:
    KeyValueStatus Failure(int code);

    std::string _lastError;
};

}  // namespace Engine
