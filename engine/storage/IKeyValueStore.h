#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// How a call on a key-value store ended.
enum class KeyValueStatus {
    Ok,
    Full,         // the store's quota is used up
    Unavailable,  // there is no store, or access to it is refused (storage turned off, private mode)
    Failed,       // anything else
};

// A flat store of text values under text keys, such as the browser's localStorage. Keys and values are
// UTF-8. Every call can fail; a failed call changes nothing, and LastError() says why, for the log.
class IKeyValueStore {
public:
    virtual ~IKeyValueStore() = default;

    // `value` is empty when the key is absent.
    virtual KeyValueStatus Get(std::string_view key, std::optional<std::string>& value) = 0;
    virtual KeyValueStatus Set(std::string_view key, std::string_view value) = 0;
    // Removing an absent key is not a failure.
    virtual KeyValueStatus Remove(std::string_view key) = 0;
    // Every key that starts with `prefix`, whole (prefix included), in no particular order.
    virtual KeyValueStatus Keys(std::string_view prefix, std::vector<std::string>& keys) = 0;
    virtual std::string LastError() const = 0;
};

}  // namespace Engine
