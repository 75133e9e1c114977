#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/ContainedPath.h"

namespace Engine {

class Container;
class GameObject;
class Scene;
class Transform;

// A template that cannot be found or read; the message names the file (and field, where there is one).
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Object templates: a named builder (code) that makes a fresh object tree from the template's data
// (JSON at <root>/<name>.json). The data's "builder" field picks the builder (default: the template's
// name); "name", "layer" and "active" set the root object. Code holds no asset values; templates do.
class TemplateLibrary {
public:
    struct Context {
        TemplateLibrary& library;
        Scene& scene;
        const std::string& templateName;
        const std::filesystem::path& file;  // for error messages
    };
    // Fills `root` (already made, inactive, under its parent) from `data`.
    using Builder = std::function<void(GameObject& root, const nlohmann::json& data, Context& context)>;

    explicit TemplateLibrary(std::filesystem::path root);

    void Register(const std::string& builderName, Builder builder);
    bool HasBuilder(const std::string& builderName) const { return _builders.count(builderName) != 0; }
    // Whether there is a file for the template (one that leads outside the folder counts: Data refuses it).
    bool Exists(const std::string& templateName) const;
    std::filesystem::path FileOf(const std::string& templateName) const;
    // The template's file, refused when the name would leave the templates folder (absolute, a ".." part,
    // or a symlink whose target lies outside it).
    ContainedPath Locate(const std::string& templateName) const;

    // The template's data, read once and kept. Throws TemplateError naming the file.
    const nlohmann::json& Data(const std::string& templateName);

    // Builds the tree under `parent`, its root inactive, and returns the root.
    GameObject& Build(const std::string& templateName, Scene& scene, Transform* parent);

    // What every copy of the templates may share (a picture read once, not once a copy), made by `make`
    // (returning std::unique_ptr<T> or std::shared_ptr<T>) the first time `key` is asked for and kept as long as
    // the library. A copy that holds the pointer keeps it alive past the library. One key, one type.
    template <class T, class Make>
    std::shared_ptr<T> Shared(std::string_view key, Make&& make) {
        if (auto it = _shared.find(key); it != _shared.end()) {
            return std::static_pointer_cast<T>(it->second);
        }
        std::shared_ptr<T> made(make());
        _shared.emplace(std::string(key), made);
        return made;
    }
    size_t SharedCount() const { return _shared.size(); }

private:
    struct Entry {
        nlohmann::json data;
        std::filesystem::path file;  // FileOf, kept: a copy made between levels builds no path
    };
    const Entry& Load(const std::string& templateName);

    std::filesystem::path _root;
    std::map<std::string, Builder> _builders;
    std::map<std::string, Entry, std::less<>> _data;
    std::map<std::string, std::shared_ptr<void>, std::less<>> _shared;
};

// Builds the template's tree under `parent`, injects every component of it from `container`
// (Component::Inject), then activates the root as the template says. Returns the root.
GameObject& Instantiate(TemplateLibrary& library, const std::string& templateName, Scene& scene,
                        Container& container, Transform* parent = nullptr);

// Injects every component of the tree under `root` (included) from `container`.
void InjectTree(GameObject& root, Container& container);

}  // namespace Engine
