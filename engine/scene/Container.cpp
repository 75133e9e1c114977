/*
 * Finds services by type key along a chain of containers and makes lazy ones on demand. ResolveKey
 * starts at this container and moves to the parents, so the nearest binding wins; a factory runs
 * only while its entry has no instance.
 */
#include "engine/scene/Container.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine {

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails. The demangled buffer is malloc'ed,
    // hence std::free.
    std::string result = status == 0 && name != nullptr ? name : type.name();
    std::free(name);
    return result;
}

Container::~Container() {
    while (!_owned.empty()) {
        _owned.pop_back();  // newest first: a service may use the ones made before it
    }
}

const Container::Entry* Container::Find(KeyType key) const {
    for (const Container* c = this; c != nullptr; c = c->_parent) {
        auto it = c->_entries.find(key);
        if (it != c->_entries.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

void* Container::ResolveKey(KeyType key) {
    for (Container* c = this; c != nullptr; c = c->_parent) {
        auto it = c->_entries.find(key);
        if (it == c->_entries.end()) {
            continue;
        }
        Entry& e = it->second;
        if (e.instance == nullptr && e.factory) {
            if (e.resolving) {
                throw std::logic_error("circular dependency while making a lazy service");
            }
            e.resolving = true;
            try {
                e.instance = e.factory();
            } catch (...) {
                // Cleared so that a later Resolve can try again instead of reporting a circular
                // dependency.
                e.resolving = false;
                throw;
            }
            e.resolving = false;
        }
        return e.instance;
    }
    return nullptr;
}

}  // namespace Engine
