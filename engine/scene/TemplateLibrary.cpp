/*
 * Turns JSON templates into scene objects. Instantiate first has Build load the data, create an
 * inactive object and run the registered builder on it; then InjectTree hands the container to
 * every component, and only then is the object activated. That order lets Awake and OnEnable use
 * injected services. Loaded templates stay in _data, which later calls read instead of the file.
 */
#include "engine/scene/TemplateLibrary.h"

#include "engine/core/JsonFile.h"
#include "engine/scene/Container.h"
#include "engine/scene/Scene.h"

namespace Engine {

TemplateLibrary::TemplateLibrary(std::filesystem::path root) : _root(std::move(root)) {}

void TemplateLibrary::Register(const std::string& builderName, Builder builder) {
    _builders[builderName] = std::move(builder);
}

std::filesystem::path TemplateLibrary::FileOf(const std::string& templateName) const {
    // As written, for messages: an absolute name stays after the root here (Locate refuses it).
    const std::filesystem::path file = templateName + ".json";
    // Joining with / would drop the root before an absolute name: "templates" and "/a/b.json"
    // would give "/a/b.json", where the string form keeps "templates//a/b.json".
    return file.has_root_path() ? std::filesystem::path(_root.string() + "/" + file.string()) : _root / file;
}

ContainedPath TemplateLibrary::Locate(const std::string& templateName) const {
    return ResolveInside(_root, templateName + ".json");
}

bool TemplateLibrary::Exists(const std::string& templateName) const {
    if (_data.count(templateName) != 0) {
        return true;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(FileOf(templateName), ec);
}

const nlohmann::json& TemplateLibrary::Data(const std::string& templateName) { return Load(templateName).data; }

// Only a successful load is kept, so a missing or malformed file is tried again on the next call.
// Once loaded, changes to the file are not seen.
const TemplateLibrary::Entry& TemplateLibrary::Load(const std::string& templateName) {
    if (auto it = _data.find(templateName); it != _data.end()) {
        return it->second;
    }
    // Names come from assets, never from players; still, keep them inside the templates folder.
    const ContainedPath located = Locate(templateName);
    if (templateName.empty() || !located) {
        throw TemplateError(located.path.string() + ": template \"" + templateName +
                            "\" is not a name under " + _root.string() + " (it " +
                            (located ? "is empty" : located.refusal) + ")");
    }
    const auto& file = located.path;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        throw TemplateError(file.string() + ": template \"" + templateName + "\" not found");
    }
    nlohmann::json data;
    try {
        data = JsonFile::Read(file);
    } catch (const JsonFileError& e) {
        throw TemplateError(e.what());
    }
    if (!data.is_object()) {
        throw TemplateError(file.string() + ": a template is a JSON object");
    }
    return _data.emplace(templateName, Entry{std::move(data), FileOf(templateName)}).first->second;
}

GameObject& TemplateLibrary::Build(const std::string& templateName, Scene& scene, Transform* parent) {
    const Entry& entry = Load(templateName);
    const nlohmann::json& data = entry.data;
    const std::filesystem::path& file = entry.file;
    // The fallback also sets the expected type. A missing key gives the fallback, while a value
    // that does not convert, such as null for a string, is an error naming the file and the field.
    auto field = [&](const char* key, auto fallback) {
        using V = decltype(fallback);
        auto it = data.find(key);
        if (it == data.end()) {
            return fallback;
        }
        try {
            return it->template get<V>();
        } catch (const nlohmann::json::exception&) {
            throw TemplateError(file.string() + ": field \"" + key + "\": wrong type");
        }
    };
    // Without this field the template's full name is the builder's name: "ui/button" needs a
    // builder registered as "ui/button".
    const std::string builderName = field("builder", templateName);
    auto builder = _builders.find(builderName);
    if (builder == _builders.end()) {
        throw TemplateError(file.string() + ": field \"builder\": no builder named \"" + builderName + "\"");
    }
    // "ui/button" becomes "button". Without a slash, npos + 1 wraps to 0 and the whole name is
    // kept.
    std::string name = field("name", templateName.substr(templateName.find_last_of('/') + 1));
    // Created inactive, so that components the builder adds do not wake before they are injected.
    GameObject& root = scene.CreateGameObject(std::move(name), parent, false);
    const int layer = field("layer", 0);
    if (layer < 0 || layer > 31) {
        throw TemplateError(file.string() + ": field \"layer\": " + std::to_string(layer) + " is outside 0..31");
    }
    root.SetLayer(layer);
    Context context{*this, scene, templateName, file};
    try {
        builder->second(root, data, context);
    } catch (const TemplateError&) {
        // The half-built object goes at the end of the frame. A TemplateError passes on unchanged;
        // other exceptions are wrapped below to add the file.
        scene.Destroy(root);
        throw;
    } catch (const std::exception& e) {
        scene.Destroy(root);
        throw TemplateError(file.string() + ": " + e.what());
    }
    return root;
}

void InjectTree(GameObject& root, Container& container) {
    for (const auto& c : root.components()) {
        c->Inject(container);
    }
    for (Transform* child : root.transform().children()) {
        InjectTree(child->gameObject(), container);
    }
}

GameObject& Instantiate(TemplateLibrary& library, const std::string& templateName, Scene& scene,
                        Container& container, Transform* parent) {
    GameObject& root = library.Build(templateName, scene, parent);
    InjectTree(root, container);
    const nlohmann::json& data = library.Data(templateName);
    // With "active" false the object is returned injected but asleep, and Awake waits for a later
    // SetActive(true). An inactive parent delays it in the same way.
    root.SetActive(data.value("active", true));
    return root;
}

}  // namespace Engine
