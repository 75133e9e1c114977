/*
 * Turns the JSON of effect templates into components on a given root object: a registry of
 * effects, or a particle, audio or composite effect. A builder wraps the JSON in a field reader
 * that carries the file and the dotted path to the current object, so a failure deep in a tree
 * still names its place. Emitters are built recursively, and only afterwards does a player collect
 * them. Textures and clips are shared between copies through a weak cache, while a component on
 * the root holds the shares that keep them loaded.
 */
#include "effects/EffectTemplates.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "effects/AudioPlayer.h"
#include "effects/CompositePlayer.h"
#include "effects/Effects.h"
#include "effects/ParticlePlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioError.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/AnimationCurve.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "foundation/AssetPath.h"
#include "foundation/ConfigLoader.h"
#include "foundation/TemplateReader.h"

namespace Corvane::Core::Effects {

namespace {

using nlohmann::json;

// The fields of one JSON object of an effect template. Every field is optional unless read with a
// Required* call; a present field of the wrong type or outside its range fails with file and field.
class Fields {
public:
    // The prefix is the path to this object and ends in a dot, or is empty at the top. Members are
    // initialised in declaration order, so the reader gets its copy of the prefix before the last
    // member moves it away.
    Fields(const json& object, const std::filesystem::path& file, std::string prefix)
        : _object(object), _read(object, file, prefix), _file(file), _prefix(std::move(prefix)) {
        if (!object.is_object()) {
            // The message names the object itself, so the closing dot is cut off:
            // "emission.bursts[0]." is reported as "emission.bursts[0]".
            const std::string name = _prefix.empty() ? "template" : _prefix.substr(0, _prefix.size() - 1);
            throw Engine::TemplateError(file.string() + ": " + name + ": not an object");
        }
    }

    bool Has(const char* key) const { return _object.contains(key); }
    const json& At(const char* key) const { return _object.at(key); }
    const Tools::TemplateReader& Read() const { return _read; }
    [[noreturn]] void Fail(const std::string& key, const std::string& reason) const { _read.Fail(key, reason); }

    // Extends the path for nested messages: from "particle.", the child "main" gets
    // "particle.main.". The result refers to the nested JSON without copying it, so the parsed
    // document must outlive it.
    Fields Child(const char* key) const { return Fields(_object.at(key), _file, _prefix + key + "."); }
    Fields Element(const char* key, size_t index) const {
        return Fields(_object.at(key).at(index), _file, _prefix + key + "[" + std::to_string(index) + "].");
    }
    // The array under `key` (empty when absent).
    size_t ArraySize(const char* key) const {
        // The const operator[] of the JSON library requires the key to exist, so the absent case
        // has to leave before it is used. The readers below follow the same order.
        if (!Has(key)) {
            return 0;
        }
        if (!_object[key].is_array()) {
            Fail(key, "not an array");
        }
        return _object[key].size();
    }

    float Number(const char* key, float fallback) const { return Has(key) ? _read.Number(key) : fallback; }
    float NumberAtLeast(const char* key, float fallback, float least) const {
        const float v = Number(key, fallback);
        // The comparison is written as a negated "at least", so NaN fails as well. The fallback
        // goes through the same test, so a default below the limit is reported as if the template
        // had set it.
        if (!(v >= least)) {
            Fail(key, "must be at least " + Format(least));
        }
        return v;
    }
    float NumberIn(const char* key, float fallback, float low, float high) const {
        const float v = Number(key, fallback);
        if (!(v >= low && v <= high)) {
            Fail(key, "must be within " + Format(low) + ".." + Format(high));
        }
        return v;
    }
    int Integer(const char* key, int fallback, int least) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = _object[key];
        // The JSON library stores 2.0 as a floating-point number, so it is refused here although
        // its value is whole.
        if (!v.is_number_integer()) {
            Fail(key, "not a whole number");
        }
        const long long n = v.get<long long>();
        // The range is tested on the 64-bit value, before the cast: 3000000000 is refused here
        // instead of being changed by narrowing to int.
        if (n < least || n > 1'000'000'000LL) {
            Fail(key, "must be at least " + std::to_string(least));
        }
        return static_cast<int>(n);
    }
    bool Flag(const char* key, bool fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        if (!_object[key].is_boolean()) {
            Fail(key, "not true or false");
        }
        return _object[key].get<bool>();
    }
    std::string Text(const char* key, std::string fallback) const { return Has(key) ? _read.Text(key) : fallback; }
    glm::vec3 Triple(const char* key, glm::vec3 fallback) const { return _read.Triple(key, fallback); }

    // A number (a constant) or [min, max].
    Engine::MinMaxFloat Range(const char* key, Engine::MinMaxFloat fallback, float least) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = _object[key];
        Engine::MinMaxFloat r;
        // A single number becomes a constant range and a pair keeps its order. With a least value
        // of 0, 2 and [1, 3] pass, [3, 1] fails because its maximum is below its minimum, and [-1,
        // 3] fails on the limit. A fallback has already been returned untested.
        if (v.is_number()) {
            r = Engine::MinMaxFloat(v.get<float>());
        } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
            r = Engine::MinMaxFloat(v[0].get<float>(), v[1].get<float>());
        } else {
            Fail(key, "not a number or [min, max]");
        }
        if (!(r.min >= least && r.max >= r.min)) {
            Fail(key, "needs " + Format(least) + " <= min <= max");
        }
        return r;
    }
    // "#RRGGBB[AA]", or two of them: a random blend between them.
    Engine::MinMaxColor ColorRange(const char* key, Engine::MinMaxColor fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        const json& v = _object[key];
        if (v.is_string()) {
            return _read.Color(key);
        }
        Engine::Color a;
        Engine::Color b;
        // The order of the tests matters: the type and size are settled before the elements are
        // indexed, and each element is known to be a string before it is parsed. Parsing fills
        // both colours as a side effect, so they are ready once the whole condition is false.
        if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string() ||
            !Configs::ConfigLoader::ParseHexColor(v[0].get<std::string>(), a) ||
            !Configs::ConfigLoader::ParseHexColor(v[1].get<std::string>(), b)) {
            Fail(key, "not a colour \"#RRGGBB[AA]\" or two of them");
        }
        return Engine::MinMaxColor(a, b);
    }
    Engine::AnimationCurve Curve(const char* key, Engine::AnimationCurve fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        // The curve parser knows neither the file nor the field, so its exception is caught and
        // its text raised again through Fail, which adds both. Fail does not return, so the catch
        // branch needs no value.
        try {
            return Engine::AnimationCurve::FromJson(_object[key]);
        } catch (const std::exception& e) {
            Fail(key, e.what());
        }
    }
    // Maps a name to its enum value by exact, case-sensitive match. A miss lists the accepted
    // names in the map's sorted order: "world" as a simulation space is answered with Local,
    // World.
    template <class E>
    E Choice(const char* key, E fallback, const std::map<std::string, E>& names) const {
        if (!Has(key)) {
            return fallback;
        }
        const std::string name = _read.Text(key);
        const auto it = names.find(name);
        if (it == names.end()) {
            std::string known;
            for (const auto& [n, value] : names) {
                known += (known.empty() ? "" : ", ") + n;
            }
            Fail(key, "\"" + name + "\" is not one of " + known);
        }
        return it->second;
    }

private:
    static std::string Format(float v) {
        std::string s = std::to_string(v);
        // Trailing zeros go first, then a point left at the end: 0.001 is printed as "0.001000"
        // and becomes "0.001", while 90 goes from "90.000000" through "90." to "90". The point
        // stops the erasing, so zeros of the whole part survive.
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
        return s;
    }

    const json& _object;
    Tools::TemplateReader _read;
    std::filesystem::path _file;
    std::string _prefix;
};

// Pictures and sounds shared by every copy of every effect that uses them: copies are many (a pool per
// effect) and each holds a share, so the last copy to go frees them.
class EffectAssets : public Engine::Component {
public:
    // Looks for a live texture under the name written in the template and loads it only when no
    // component holds one any more. The share stored in this component keeps the returned
    // reference valid for as long as the component lives.
    Engine::Texture2D& Texture(const Fields& fields, const char* key) {
        const std::string name = fields.Read().Text(key);
        std::shared_ptr<Engine::Texture2D> texture = Cache<Engine::Texture2D>(name).lock();
        if (!texture) {
            texture = fields.Read().Texture(key);
            Cache<Engine::Texture2D>(name) = texture;
        }
        _textures.push_back(texture);
        return *texture;
    }

    // Works like Texture, but resolves the path itself and turns both a refused path and a loading
    // error into a template failure. These throw before the cache is filled, so a later request
    // for the same name tries to load again.
    const Engine::AudioClip& Clip(const Fields& fields, const char* key) {
        const std::string name = fields.Read().Text(key);
        std::shared_ptr<Engine::AudioClip> clip = Cache<Engine::AudioClip>(name).lock();
        if (!clip) {
            const Tools::AssetFile file = Tools::ResolveAssetPath(Engine::Application::assetsPath(), name);
            if (file.Refused()) {
                fields.Fail(key, "\"" + name + "\" " + file.refusal);
            }
            try {
                clip = Engine::AudioClip::Load(file.path.string());
            } catch (const Engine::AudioError& e) {
                fields.Fail(key, e.what());
            }
            Cache<Engine::AudioClip>(name) = clip;
        }
        _clips.push_back(clip);
        return *clip;
    }

private:
    // Each asset type has its own static map, so a texture and a clip of the same name do not
    // collide. A first lookup inserts an empty weak pointer, which locks to null just like an
    // expired one; both count as a miss.
    template <class T>
    static std::weak_ptr<T>& Cache(const std::string& name) {
        static std::map<std::string, std::weak_ptr<T>> cache;
        return cache[name];
    }

    std::vector<std::shared_ptr<Engine::Texture2D>> _textures;
    std::vector<std::shared_ptr<Engine::AudioClip>> _clips;
};

// Finds or creates the one asset holder on the root, so the particle and audio parts of a
// composite, and emitters on child objects, keep their shares in the same place.
EffectAssets& Assets(Engine::GameObject& root) {
    if (auto* assets = root.GetComponent<EffectAssets>()) {
        return *assets;
    }
    return root.AddComponent<EffectAssets>();
}

void ReadPlacement(Engine::Transform& transform, const Fields& fields) {
    transform.SetLocalPosition(fields.Triple("position", glm::vec3(0.0f)));
    transform.SetLocalEulerAngles(fields.Triple("rotation", glm::vec3(0.0f)));
    transform.SetLocalScale(fields.Triple("scale", glm::vec3(1.0f)));
}

void ReadMain(Engine::ParticleMainModule& main, const Fields& f) {
    // The current module values serve as fallbacks, so a template states only what differs from
    // the emitter's defaults. Duration must stay above zero, hence the small positive limit.
    main.duration = f.NumberAtLeast("duration", main.duration, 0.001f);
    main.loop = f.Flag("loop", main.loop);
    main.startLifetime = f.Range("startLifetime", main.startLifetime, 0.0f);
    // Speed may be negative, so the limit is set far below zero instead of at it.
    main.startSpeed = f.Range("startSpeed", main.startSpeed, -1e9f);
    main.startSize = f.Range("startSize", main.startSize, 0.0f);
    main.startColor = f.ColorRange("startColor", main.startColor);
    // Degrees in the template, like every other angle there.
    const Engine::MinMaxFloat rotation = f.Range("startRotation", Engine::MinMaxFloat(0.0f), -1e9f);
    // The fallback above is zero and not the module's own value, because the module holds radians
    // and would be converted a second time. As an example, [0, 180] becomes about 0 to 3.1416.
    main.startRotation = Engine::MinMaxFloat(glm::radians(rotation.min), glm::radians(rotation.max));
    main.gravity = f.Triple("gravity", main.gravity);
    main.maxParticles = f.Integer("maxParticles", main.maxParticles, 1);
    main.simulationSpace = f.Choice<Engine::ParticleSystemSimulationSpace>(
        "simulationSpace", main.simulationSpace,
        {{"Local", Engine::ParticleSystemSimulationSpace::Local}, {"World", Engine::ParticleSystemSimulationSpace::World}});
    main.stopAction = f.Choice<Engine::ParticleSystemStopAction>(
        "stopAction", main.stopAction,
        {{"None", Engine::ParticleSystemStopAction::None},
         {"Disable", Engine::ParticleSystemStopAction::Disable},
         {"Destroy", Engine::ParticleSystemStopAction::Destroy},
         {"Callback", Engine::ParticleSystemStopAction::Callback}});
}

void ReadEmission(Engine::ParticleEmissionModule& emission, const Fields& f) {
    emission.rateOverTime = f.NumberAtLeast("rateOverTime", emission.rateOverTime, 0.0f);
    // The template's list replaces the default bursts instead of adding to them. An emission
    // section without "bursts" therefore leaves the emitter with none.
    emission.bursts.clear();
    for (size_t i = 0, n = f.ArraySize("bursts"); i < n; ++i) {
        const Fields b = f.Element("bursts", i);
        Engine::ParticleBurst burst;
        burst.time = b.NumberAtLeast("time", burst.time, 0.0f);
        burst.count = b.Range("count", burst.count, 0.0f);
        burst.cycles = b.Integer("cycles", burst.cycles, 0);
        burst.repeatInterval = b.NumberAtLeast("repeatInterval", burst.repeatInterval, 0.001f);
        emission.bursts.push_back(burst);
    }
}

void ReadShape(Engine::ParticleShapeModule& shape, const Fields& f) {
    using T = Engine::ParticleSystemShapeType;
    shape.shapeType = f.Choice<T>("shapeType", shape.shapeType,
                                  {{"Box", T::Box},
                                   {"Point", T::Point},
                                   {"Sphere", T::Sphere},
                                   {"Hemisphere", T::Hemisphere},
                                   {"Circle", T::Circle},
                                   {"Cone", T::Cone}});
    shape.boxSize = f.Triple("boxSize", shape.boxSize);
    // Triple has no range check of its own, so the three sides are tested here. The fallback is
    // tested too, and zero is allowed for a flat box.
    if (shape.boxSize.x < 0.0f || shape.boxSize.y < 0.0f || shape.boxSize.z < 0.0f) {
        f.Fail("boxSize", "must not be negative");
    }
    shape.radius = f.NumberAtLeast("radius", shape.radius, 0.0f);
    shape.angle = f.NumberIn("angle", shape.angle, 0.0f, 90.0f);
}

void ReadCollision(Engine::ParticleCollisionModule& collision, const Fields& f) {
    collision.enabled = f.Flag("enabled", collision.enabled);
    if (f.Has("collidesWith")) {
        const json& v = f.At("collidesWith");
        if (!v.is_number_integer()) {
            f.Fail("collidesWith", "not a layer mask (a whole number)");
        }
        // Read without Integer, because a mask is a set of bits and not a quantity: -1, with every
        // bit set, is valid, and a mask of bit 30 alone, 1073741824, would exceed Integer's upper
        // limit.
        collision.collidesWith = static_cast<int>(v.get<long long>());
    }
    collision.radiusScale = f.NumberAtLeast("radiusScale", collision.radiusScale, 0.0f);
    collision.bounce = f.NumberIn("bounce", collision.bounce, 0.0f, 1.0f);
    collision.lifetimeLoss = f.NumberIn("lifetimeLoss", collision.lifetimeLoss, 0.0f, 1.0f);
    collision.sendCollisionMessages = f.Flag("sendCollisionMessages", collision.sendCollisionMessages);
}

void ReadRenderer(Engine::ParticleRendererModule& renderer, const Fields& f, Engine::GameObject& root) {
    if (f.Has("texture")) {
        // The module keeps a plain pointer. The share that keeps the texture alive sits on the
        // effect's root and not on the emitter's own object, so the root's asset component must
        // remain while the emitter draws.
        renderer.texture = &Assets(root).Texture(f, "texture");
    }
    using M = Engine::ParticleSystemRenderMode;
    renderer.renderMode = f.Choice<M>("renderMode", renderer.renderMode,
                                      {{"Billboard", M::Billboard}, {"HorizontalBillboard", M::HorizontalBillboard}});
}

void ReadSystem(Engine::ParticleSystem& system, const Fields& f, Engine::GameObject& root) {
    // A missing section leaves its module as the new component made it. A section that is present
    // but not an object, null included, fails when Child wraps it.
    if (f.Has("main")) {
        ReadMain(system.main, f.Child("main"));
    }
    if (f.Has("emission")) {
        ReadEmission(system.emission, f.Child("emission"));
    }
    if (f.Has("shape")) {
        ReadShape(system.shape, f.Child("shape"));
    }
    if (f.Has("sizeOverLifetime")) {
        const Fields s = f.Child("sizeOverLifetime");
        system.sizeOverLifetime.size = s.Curve("size", system.sizeOverLifetime.size);
    }
    if (f.Has("colorOverLifetime")) {
        const Fields c = f.Child("colorOverLifetime");
        system.colorOverLifetime.alpha = c.Curve("alpha", system.colorOverLifetime.alpha);
    }
    if (f.Has("renderer")) {
        ReadRenderer(system.renderer, f.Child("renderer"), root);
    }
    if (f.Has("collision")) {
        ReadCollision(system.collision, f.Child("collision"));
    }
}

// An object's emitter ("system") and its child objects ("children"), each the same shape again.
void BuildEmitters(Engine::GameObject& object, const Fields& f, Engine::GameObject& root, Engine::Scene& scene) {
    if (f.Has("system")) {
        // The emitter goes on the object itself before its children are built, while the root is
        // passed down unchanged so that assets found at any depth are held in one place.
        ReadSystem(object.AddComponent<Engine::ParticleSystem>(), f.Child("system"), root);
    }
    for (size_t i = 0, n = f.ArraySize("children"); i < n; ++i) {
        const Fields c = f.Element("children", i);
        Engine::GameObject& child = scene.CreateGameObject(c.Text("name", "Child" + std::to_string(i)), &object.transform());
        // Without a "layer" the child takes its parent's. It is set before the recursion below, so
        // the value travels down: under a parent on layer 5, a child and grandchild that name none
        // both end on 5. Integer checks only the lower limit here, so the upper one follows
        // separately.
        const int layer = c.Integer("layer", object.layer(), 0);
        if (layer > 31) {
            c.Fail("layer", "must be within 0..31");
        }
        child.SetLayer(layer);
        ReadPlacement(child.transform(), c);
        BuildEmitters(child, c, root, scene);
    }
}

void BuildEffects(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields f(data, context.file, "");
    auto& effects = root.AddComponent<Effects>();
    effects.SetTemplates(context.library);
    effects.SetEffectsPath(f.Text("effectsPath", effects.EffectsPath()));
    // Effect templates are looked up under the templates folder as the path followed by the name.
    const std::string& path = effects.EffectsPath();
    // An empty path skips the name check and is accepted: effect names then stand directly under
    // the templates folder.
    if (const auto refusal = path.empty() ? std::nullopt : Tools::AssetNameRefusal(path)) {
        f.Fail("effectsPath", *refusal);
    }
    if (!f.Has("effects")) {
        f.Fail("effects", "missing");  // a registry that knows no effect is a broken template, not an empty one
    }
    std::set<std::string> names;
    for (size_t i = 0, n = f.ArraySize("effects"); i < n; ++i) {
        const Fields e = f.Element("effects", i);
        // Each record is allocated on its own, so its address stays the same while the list grows.
        // That matters because the registry identifies a pool by the record. A "maxCount" left out
        // means one copy, and zero is refused.
        auto property = std::make_unique<EffectProperty>(e.Read().Text("effectName"), e.Integer("maxCount", 1, 1));
        if (property->EffectName().empty()) {
            e.Fail("effectName", "must not be empty");
        }
        if (const auto refusal = Tools::AssetNameRefusal(property->EffectName())) {
            e.Fail("effectName", *refusal);
        }
        // The registry's pools are keyed by the property, so one name must not stand twice.
        if (!names.insert(property->EffectName()).second) {
            e.Fail("effectName", "\"" + property->EffectName() + "\" is listed twice");
        }
        property->SetIsStatic(e.Flag("isStatic", false));
        property->SetStaticCount(e.Integer("staticCount", 0, 0));
        effects.EffectsProperties().push_back(std::move(property));
    }
}

// Adds the player, builds the emitter tree and then has the player collect its emitters;
// collecting earlier would find none of them. Inside a composite the reader's path starts with
// "particle.", so an effect without emitters is reported at "particle.system".
void ParticleEffect(Engine::GameObject& root, const Fields& f, Engine::Scene& scene) {
    auto& player = root.AddComponent<ParticlePlayer>();
    BuildEmitters(root, f, root, scene);
    player.CollectParticles();
    if (player.Particles().empty()) {
        f.Fail("system", "a particle effect needs at least one emitter (\"system\" or \"children\")");
    }
}

void AudioEffect(Engine::GameObject& root, const Fields& f) {
    auto& player = root.AddComponent<AudioPlayer>();
    auto& source = root.AddComponent<Engine::AudioSource>();
    // A sound effect without its sound would play silence and end unseen.
    source.SetClip(&Assets(root).Clip(f, "clip"));
    // Volume is a share from 0 to 1. Pitch has a small positive minimum, so a template can set
    // neither zero nor a negative pitch. Both default to 1, the clip's own loudness and speed.
    source.SetVolume(f.NumberIn("volume", 1.0f, 0.0f, 1.0f));
    source.SetPitch(f.NumberAtLeast("pitch", 1.0f, 0.01f));
    source.SetLoop(f.Flag("loop", false));
    player.SetAudioSource(&source);
    // The player's own values are the fallbacks for its fade settings, so the defaults are kept in
    // one place, in the player. A fade time of zero is accepted.
    player.SetFadeTime(f.NumberAtLeast("fadeTime", player.FadeTime(), 0.0f));
    player.SetFadeRealTime(f.Flag("fadeRealTime", player.FadeRealTime()));
}

}  // namespace

// The file's top object is the effect itself, so the path starts empty and a bad field is reported
// as "main.duration", with no leading part name.
void BuildParticleEffect(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    ParticleEffect(root, Fields(data, context.file, ""), context.scene);
}

void BuildAudioEffect(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    AudioEffect(root, Fields(data, context.file, ""));
}

void BuildCompositeEffect(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const Fields f(data, context.file, "");
    // First on the object: the registry takes the top object's first player.
    auto& composite = root.AddComponent<CompositePlayer>();
    // The parts share the object, so playing each with the composite's place puts them all there.
    if (f.Has("particle")) {
        ParticleEffect(root, f.Child("particle"), context.scene);
    }
    if (f.Has("audio")) {
        AudioEffect(root, f.Child("audio"));
    }
    // Must follow both parts, since it lists the players that exist at that moment. With both
    // parts present the composite gets a particle player and an audio player; with neither the
    // list is empty and the template is refused.
    composite.CollectPlayers();
    if (composite.Players().empty()) {
        f.Fail("particle", "a composite effect needs a \"particle\" or an \"audio\" part");
    }
}

// Ties the four names to their builders. It has to run before the library builds a template that
// uses one of them, the registry's own included.
void RegisterEffectTemplates(Engine::TemplateLibrary& library) {
    library.Register("Effects", BuildEffects);
    library.Register("ParticleEffect", BuildParticleEffect);
    library.Register("AudioEffect", BuildAudioEffect);
    library.Register("CompositeEffect", BuildCompositeEffect);
}

}  // namespace Corvane::Core::Effects
