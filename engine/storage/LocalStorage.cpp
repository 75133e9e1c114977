// The browser's localStorage, through a few JavaScript functions. Only the browser build has it; the
// native builds compile this file to nothing (and test the store's logic over a fake instead).
#if defined(__EMSCRIPTEN__)

#include "engine/storage/LocalStorage.h"

#include <emscripten.h>

// The JavaScript side: one object on Module, made at the first call, so each EM_JS below stays a
// one-line forwarder. Text crosses as UTF-8 bytes in the wasm heap: C++ passes (pointer, length); a
// result is encoded and held in `held` while C++ makes room for it and asks for it with take().
// Failure codes: 1 quota (the browser refused to store more), 2 no localStorage or access to it refused,
// 3 anything else; the browser's message is kept for message().
// clang-format off
EM_JS(void, pd_local_storage_install, (), {
    if (Module["pdLocalStorage"]) {
        return;
    }
    var encoder = new TextEncoder();
    var decoder = new TextDecoder();
    var api = {held: new Uint8Array(0), keys: [], message: ""};
    var text = function(pointer, length) {
        return decoder.decode(HEAPU8.subarray(pointer, pointer + length));
    };
    var hold = function(value) {
        api.held = encoder.encode(value);
        return api.held.length;
    };
    var fail = function(error, onAccess) {
        api.message = error && error.name ? error.name + ": " + error.message : String(error);
        if (error && (error.name === "QuotaExceededError" || error.name === "NS_ERROR_DOM_QUOTA_REACHED" ||
                      error.code === 22 || error.code === 1014)) {
            return 1;
        }
        return onAccess || (error && error.name === "SecurityError") ? 2 : 3;
    };
    /* Looked up at every call: touching window.localStorage itself throws where storage is blocked. */
    var storage = function() {
        var found = globalThis.localStorage;
        if (!found) {
            var missing = new Error("this browser has no localStorage");
            missing.name = "NotSupportedError";
            throw missing;
        }
        return found;
    };
    var run = function(action) {
        var store;
        try {
            store = storage();
        } catch (error) {
            return -fail(error, true);
        }
        try {
            return action(store);
        } catch (error) {
            return -fail(error, false);
        }
    };
    /* >= 0: the value's length in bytes, held; -1: no such key; below: -(1 + failure code). */
    api.get = function(key, keyLength) {
        var value = run(function(store) {
            var found = store.getItem(text(key, keyLength));
            return found === null ? null : hold(found);
        });
        return value === null ? -1 : value < 0 ? value - 1 : value;
    };
    /* 0, or a failure code. */
    api.set = function(key, keyLength, value, valueLength) {
        return -run(function(store) {
            store.setItem(text(key, keyLength), text(value, valueLength));
            return 0;
        });
    };
    api.remove = function(key, keyLength) {
        return -run(function(store) {
            store.removeItem(text(key, keyLength));
            return 0;
        });
    };
    /* The number of keys with the prefix (each then held by key(i)), or -(failure code). */
    api.list = function(prefix, prefixLength) {
        return run(function(store) {
            var start = text(prefix, prefixLength);
            var found = [];
            for (var i = 0; i < store.length; ++i) {
                var key = store.key(i);
                if (key !== null && key.startsWith(start)) {
                    found.push(key);
                }
            }
            api.keys = found;
            return found.length;
        });
    };
    api.key = function(index) {
        return hold(api.keys[index]);
    };
    api.take = function(pointer) {
        HEAPU8.set(api.held, pointer);
    };
    api.lastMessage = function() {
        return hold(api.message);
    };
    Module["pdLocalStorage"] = api;
});

EM_JS(int, pd_local_storage_get, (const char* key, int keyLength), {
    return Module["pdLocalStorage"].get(key, keyLength);
});
EM_JS(int, pd_local_storage_set, (const char* key, int keyLength, const char* value, int valueLength), {
    return Module["pdLocalStorage"].set(key, keyLength, value, valueLength);
});
EM_JS(int, pd_local_storage_remove, (const char* key, int keyLength), {
    return Module["pdLocalStorage"].remove(key, keyLength);
});
EM_JS(int, pd_local_storage_list, (const char* prefix, int prefixLength), {
    return Module["pdLocalStorage"].list(prefix, prefixLength);
});
EM_JS(int, pd_local_storage_key, (int index), {
    return Module["pdLocalStorage"].key(index);
});
EM_JS(void, pd_local_storage_take, (char* destination), {
    Module["pdLocalStorage"].take(destination);
});
EM_JS(int, pd_local_storage_message, (), {
    return Module["pdLocalStorage"].lastMessage();
});
// clang-format on

namespace Engine {

namespace {

// Readies the JavaScript side; cheap after the first call.
void Install() {
    static const bool installed = [] {
        pd_local_storage_install();
        return true;
    }();
    (void)installed;
}

// The text the JavaScript side holds, `length` bytes of it.
std::string Take(int length) {
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0) {
        pd_local_storage_take(text.data());
    }
    return text;
}

int Length(std::string_view text) {
    return static_cast<int>(text.size());
}

}  // namespace

KeyValueStatus LocalStorage::Failure(int code) {
    _lastError = Take(pd_local_storage_message());
    switch (code) {
        case 1:
            return KeyValueStatus::Full;
        case 2:
            return KeyValueStatus::Unavailable;
        default:
            return KeyValueStatus::Failed;
    }
}

KeyValueStatus LocalStorage::Get(std::string_view key, std::optional<std::string>& value) {
    Install();
    value.reset();
    const int result = pd_local_storage_get(key.data(), Length(key));
    if (result == -1) {
        return KeyValueStatus::Ok;
    }
    if (result < 0) {
        return Failure(-result - 1);
    }
    value = Take(result);
    return KeyValueStatus::Ok;
}

KeyValueStatus LocalStorage::Set(std::string_view key, std::string_view value) {
    Install();
    const int code = pd_local_storage_set(key.data(), Length(key), value.data(), Length(value));
    return code == 0 ? KeyValueStatus::Ok : Failure(code);
}

KeyValueStatus LocalStorage::Remove(std::string_view key) {
    Install();
    const int code = pd_local_storage_remove(key.data(), Length(key));
    return code == 0 ? KeyValueStatus::Ok : Failure(code);
}

KeyValueStatus LocalStorage::Keys(std::string_view prefix, std::vector<std::string>& keys) {
    Install();
    keys.clear();
    const int count = pd_local_storage_list(prefix.data(), Length(prefix));
    if (count < 0) {
        return Failure(-count);
    }
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        keys.push_back(Take(pd_local_storage_key(i)));
    }
    return KeyValueStatus::Ok;
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
