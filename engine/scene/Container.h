#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Engine {

std::string DemangledTypeName(const std::type_info& type);

// Typed lookup of services, with a parent chain (a scene container sees the project's services).
// Bindings: an instance someone else owns, an instance the container owns, or a lazy factory that runs
// on first use. Owned services are destroyed in the reverse order of their creation.
class Container {
public:
    explicit Container(Container* parent = nullptr) : _parent(parent) {}
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    Container* parent() const { return _parent; }

    // Binds `instance` (not owned) as T.
    template <class T>
    void BindInstance(T& instance) {
        Entry& e = Slot<T>();
        e.instance = static_cast<void*>(&instance);
    }

    // Takes ownership and binds it as T and as each of `Also` (interfaces it implements).
    template <class T, class... Also>
    T& Bind(std::unique_ptr<T> owned) {
        T& ref = *owned;
        _owned.push_back(std::make_unique<Holder<T>>(std::move(owned)));
        BindInstance<T>(ref);
        (BindInstance<Also>(static_cast<Also&>(ref)), ...);
        return ref;
    }

    template <class T, class... Also, class... Args>
    T& Emplace(Args&&... args) {
        return Bind<T, Also...>(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Made on first Resolve (from this container or a child), then kept and owned here.
    template <class T>
    void BindLazy(std::function<std::unique_ptr<T>(Container&)> factory) {
        Entry& e = Slot<T>();
        e.instance = nullptr;
        e.factory = [this, factory = std::move(factory)]() -> void* {
            std::unique_ptr<T> made = factory(*this);
            T* raw = made.get();
            _owned.push_back(std::make_unique<Holder<T>>(std::move(made)));
            return static_cast<void*>(raw);
        };
    }

    // Lazy as T, and reachable as each of `Also` (interfaces it implements): one instance for all of them.
    template <class T, class... Also>
    void BindLazyAs(std::function<std::unique_ptr<T>(Container&)> factory) {
        BindLazy<T>(std::move(factory));
        (BindAlias<Also, T>(), ...);
    }

    template <class T>
    bool HasBinding() const {
        return Find(Key<T>()) != nullptr;
    }

    template <class T>
    T* TryResolve() {
        return static_cast<T*>(ResolveKey(Key<T>()));
    }

    template <class T>
    T& Resolve() {
        T* t = TryResolve<T>();
        if (t == nullptr) {
            throw std::logic_error("nothing is bound as " + DemangledTypeName(typeid(T)));
        }
        return *t;
    }

private:
    using KeyType = const void*;
    template <class T>
    static KeyType Key() {
        static const char tag = 0;
        return &tag;
    }
    struct Entry {
        void* instance = nullptr;
        std::function<void*()> factory;
        bool resolving = false;
    };
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder final : HolderBase {
        explicit Holder(std::unique_ptr<T> p) : owned(std::move(p)) {}
        std::unique_ptr<T> owned;
    };

    // Resolving I resolves T (made on first use) and hands it out as I.
    template <class I, class T>
    void BindAlias() {
        Entry& e = Slot<I>();
        e.instance = nullptr;
        e.factory = [this]() -> void* { return static_cast<void*>(static_cast<I*>(&Resolve<T>())); };
    }
    template <class T>
    Entry& Slot() {
        return _entries[Key<std::remove_cv_t<T>>()];
    }
    const Entry* Find(KeyType key) const;
    void* ResolveKey(KeyType key);

    Container* _parent;
    std::unordered_map<KeyType, Entry> _entries;
    std::vector<std::unique_ptr<HolderBase>> _owned;
};

// Calls obj.construct(...) with each parameter resolved from the container.
template <class T, class... Args>
void InjectInto(Container& container, T& object, void (T::*construct)(Args...)) {
    (object.*construct)(container.Resolve<std::remove_cvref_t<Args>>()...);
}

}  // namespace Engine
