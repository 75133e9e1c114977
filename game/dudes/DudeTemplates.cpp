#include "game/dudes/DudeTemplates.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "effects/EffectConfig.h"
#include "engine/anim/Animator.h"
#include "engine/math/AnimationCurve.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "foundation/TemplateReader.h"
#include "game/dudes/Bomb.h"
#include "game/dudes/ColorBadge.h"
#include "game/dudes/Dude.h"
#include "game/dudes/Explosion.h"
#include "game/dudes/animators/DeathAnimator.h"
#include "game/dudes/animators/DudeFootsteps.h"
#include "game/dudes/animators/HeadAnimator.h"

namespace CoreMechanic::Dudes {

namespace {

using nlohmann::json;
using Tools::TemplateReader;

// {"effect": name, "anchor": child path below root}.
Corvane::Core::Effects::EffectConfig Effect(const TemplateReader& read, std::string_view key,
                                            Engine::GameObject& root) {
    return Corvane::Core::Effects::ReadEffectConfig(read.At(key), root, read.file(),
                                                    read.prefix() + std::string(key));
}

// The meshes, materials and textures of one copy. Materials live and go with it; meshes and textures are
// shared by every copy made from the same template data (the renderer then draws a part of all the copies
// in one go, and the sparks of all the fuses), and go with the last of them.
class ModelResources : public Engine::Component {
public:
    // `data`: the whole template, so that copies of other data (another file, a test's variant) get
    // meshes of their own.
    explicit ModelResources(const json& data) : _key(data.dump()) {}

    // The mesh `part` of this template: made by `make` unless a living copy of the same data has it.
    template <class Make>
    Engine::Mesh* Shared(std::string_view part, Make&& make) {
        return Keep(
            Cache<Engine::Mesh>(), part, [&] { return std::make_shared<Engine::Mesh>(make()); }, _meshes);
    }
    // Null without a graphics context (tests, tools): the copy works, it is just not drawn.
    Engine::Material* NewMaterial(const char* shader) {
        if (Engine::GraphicsContext::Current() == nullptr) {
            return nullptr;
        }
        _materials.push_back(std::make_unique<Engine::Material>(Engine::Shader::Find(shader)));
        return _materials.back().get();
    }
    Engine::Texture2D* LoadTexture(const TemplateReader& read, std::string_view key) {
        return Keep(
            Cache<Engine::Texture2D>(), read.prefix() + std::string(key),
            [&] { return std::shared_ptr<Engine::Texture2D>(read.Texture(key)); }, _textures);
    }

private:
    template <class T>
    using WeakCache = std::map<std::string, std::weak_ptr<T>, std::less<>>;

    template <class T>
    static WeakCache<T>& Cache() {
        static WeakCache<T> cache;
        return cache;
    }

    // What `cache` holds for `name` of this template's data, or what `make` makes (then held there while a
    // copy keeps it); kept in `kept`.
    template <class T, class Make>
    T* Keep(WeakCache<T>& cache, std::string_view name, Make&& make, std::vector<std::shared_ptr<T>>& kept) {
        const std::string key = std::string(name) + '\n' + _key;
        std::shared_ptr<T> held = cache[key].lock();
        if (!held) {
            held = make();
            std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
            cache[key] = held;
        }
        kept.push_back(held);
        return held.get();
    }

    std::string _key;
    std::vector<std::shared_ptr<Engine::Mesh>> _meshes;
    std::vector<std::unique_ptr<Engine::Material>> _materials;
    std::vector<std::shared_ptr<Engine::Texture2D>> _textures;
};

// Keeps the other parts of a character in the colour of its main renderer (the one the game colours),
// each blended towards a shade by its own amount.
class PartTint : public Engine::Component {
public:
    struct Part {
        Engine::MeshRenderer* renderer;
        float shade;  // 0: the main colour; 1: the shade colour
    };

    PartTint(Engine::MeshRenderer& source, Engine::Color shadeColor) : _source(source), _shadeColor(shadeColor) {}

    void Add(Engine::MeshRenderer& renderer, float shade) { _parts.push_back({&renderer, shade}); }

protected:
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply() {
        const Engine::Color color = SourceColor();
        if (_applied && color == _last) {
            return;
        }
        for (const Part& part : _parts) {
            Engine::Color c = Engine::Color::Lerp(color, _shadeColor, part.shade);
            c.a = color.a;
            part.renderer->SetColor(c);
        }
        _last = color;
        _applied = true;
    }
    Engine::Color SourceColor() const {
        if (_source.hasColor() || _source.material() == nullptr) {
            return _source.color();
        }
        return _source.material()->color();
    }

    Engine::MeshRenderer& _source;
    Engine::Color _shadeColor;
    std::vector<Part> _parts;
    Engine::Color _last;
    bool _applied = false;
};

// A looping system that runs whenever its object is active (disabling clears a system, so it restarts).
class PlayOnEnable : public Engine::Component {
protected:
    void OnEnable() override {
        if (auto* system = gameObject().GetComponent<Engine::ParticleSystem>()) {
            system->Play(false);
        }
    }
};

// The mesh moved so that its origin sits at `origin` (in the mesh's own space): parts then turn and scale
// about their joints (a head about its neck, an arm about its shoulder, a body about its base).
Engine::Mesh Shifted(Engine::Mesh mesh, glm::vec3 origin) {
    std::vector<glm::vec3> positions = mesh.positions();
    for (glm::vec3& p : positions) {
        p -= origin;
    }
    mesh.SetPositions(std::move(positions));  // same count: the other attributes stay
    return mesh;
}

// The mesh with its normals bent towards one direction (in the mesh's space) by `amount` (0: as made,
// towards 1: all along it). The outline draws a line wherever the normal turns sharply between pixels a
// few apart, so a thin round part (an arm, a foot, a fuse) would be all line and no colour; with its
// normals flattened only its rim is drawn, and the toon light gives it one or two bands.
Engine::Mesh Flattened(Engine::Mesh mesh, glm::vec3 direction, float amount) {
    if (amount == 0.0f) {
        return mesh;
    }
    const glm::vec3 towards = glm::normalize(direction);
    std::vector<glm::vec3> normals = mesh.normals();
    for (glm::vec3& n : normals) {
        const glm::vec3 bent = n * (1.0f - amount) + towards * amount;
        n = glm::dot(bent, bent) > 1e-8f ? glm::normalize(bent) : towards;
    }
    mesh.SetNormals(std::move(normals));
    return mesh;
}

// {"towards": [x, y, z], "amount": 0..1} under `key`: how far a small part's normals are flattened.
Engine::Mesh ReadFlattened(Engine::Mesh mesh, const TemplateReader& part, std::string_view key) {
    const TemplateReader flatten = part.Child(key);
    const glm::vec3 towards = flatten.Triple("towards");
    if (!(glm::dot(towards, towards) > 1e-8f)) {
        flatten.Fail("towards", "must not be zero");
    }
    const float amount = flatten.Number("amount");
    if (!(amount >= 0.0f && amount < 1.0f)) {
        flatten.Fail("amount", "must be at least 0 and below 1");
    }
    return Flattened(std::move(mesh), towards, amount);
}

Engine::GameObject& Child(Engine::Scene& scene, Engine::Transform& parent, const char* name, glm::vec3 position,
                          int layer) {
    Engine::GameObject& object = scene.CreateGameObject(name, &parent);
    object.SetLayer(layer);
    object.transform().SetLocalPosition(position);
    return object;
}

Engine::MeshRenderer& AddRenderer(Engine::GameObject& object, Engine::Mesh* mesh, Engine::Material* material,
                                  Engine::Color color) {
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.SetMesh(mesh);
    renderer.SetMaterial(material);
    renderer.SetColor(color);
    return renderer;
}

void ReadAgent(Engine::NavMeshAgent& agent, const TemplateReader& read) {
    agent.speed = read.NonNegative("speed");
    agent.acceleration = read.Positive("acceleration");
    agent.angularSpeed = read.NonNegative("angularSpeed");
    agent.radius = read.Positive("radius");
    agent.height = read.Positive("height");
    agent.stoppingDistance = read.NonNegative("stoppingDistance");
    agent.avoidancePriority = read.Int("avoidancePriority", 0, 99);
    agent.updateRotation = read.Bool("updateRotation");
}

// --- Dude -----------------------------------------------------------------------------------------------

// The colour badge (ColorBadge.h) on the head, in the dude's colour: "size" across, "lift" off the head,
// "elevation" degrees up from its equator on the side it turns "towards" (a world direction, the camera's
// side), the symbol drawn in "darkInk" on light colours and "lightInk" on dark ones.
void AddColorBadge(ModelResources& resources, PartTint& tint, Engine::GameObject& head, glm::vec3 centre,
                   float headRadius, const TemplateReader& read, float s, int layer) {
    const float size = s * read.Positive("size");
    const float lift = s * read.NonNegative("lift");
    Engine::Mesh* patch =
        resources.Shared("ColorBadge", [&] { return ColorBadge::Patch(headRadius + lift, size, 6); });
    Engine::Material* material = resources.NewMaterial("DudeSymbol");
    if (material != nullptr) {
        material->SetColor("_DarkInk", read.Color("darkInk"));
        material->SetColor("_LightInk", read.Color("lightInk"));
    }
    const glm::vec3 towards = read.Triple("towards");
    if (!(towards.x * towards.x + towards.z * towards.z > 1e-8f)) {
        read.Fail("towards", "must not be vertical");
    }
    const float elevation = read.Number("elevation");
    if (!(elevation >= 0.0f && elevation < 90.0f)) {
        read.Fail("elevation", "must be at least 0 and below 90");
    }
    Engine::GameObject& object = Child(head.scene(), head.transform(), "ColorBadge", centre, layer);
    Engine::MeshRenderer& renderer = AddRenderer(object, patch, material, Engine::Color::White());
    renderer.SetShadowless(true);
    renderer.SetEnabled(false);  // until the switch says otherwise
    tint.Add(renderer, 0.0f);
    auto& badge = object.AddComponent<ColorBadge>();
    badge.badge = &renderer;
    badge.towards = towards;
    badge.elevation = elevation;
}

// The character: feet, a rounded body that squashes when it dies, a big round head with two dark eyes,
// and arms hanging from the shoulders. Every part but the eyes takes the dude's colour; the "shade"
// blends some of them towards a darker tone.
void BuildDude(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Engine::Scene& scene = context.scene;
    const int layer = root.layer();
    auto& resources = root.AddComponent<ModelResources>(data);
    Engine::Material* material = resources.NewMaterial("Toon");
    Engine::Material* bodyMaterial = resources.NewMaterial("Toon");

    const TemplateReader model = read.Child("model");
    const int segments = model.Int("segments", 1, 16);
    const int sphereSegments = model.Int("sphereSegments", 8, 64);  // the eyes get a quarter of them
    // Every length of the model below is in units of this: the whole figure grows or shrinks with it.
    const float s = model.Positive("scale");
    const Engine::Color white = Engine::Color::White();

    Engine::GameObject& modelObject = Child(scene, root.transform(), "Model", glm::vec3(0.0f), layer);
    Engine::Transform& modelTransform = modelObject.transform();

    // Body: its origin at its base.
    const TemplateReader body = model.Child("body");
    const glm::vec3 bodySize = s * body.Triple("size");
    if (bodySize.x <= 0.0f || bodySize.y <= 0.0f || bodySize.z <= 0.0f) {
        body.Fail("size", "every side must be above 0");
    }
    const float roundness = s * body.NonNegative("roundness");
    const float squash = body.Number("squash");
    if (!(squash > 0.0f && squash < 1.0f)) {
        body.Fail("squash", "must be between 0 and 1");
    }
    Engine::Mesh* bodyMesh = resources.Shared("Body", [&] {
        Engine::Mesh mesh = Shifted(Engine::MeshFactory::RoundedBox(bodySize, roundness, segments),
                                    glm::vec3(0.0f, -bodySize.y * 0.5f, 0.0f));
        mesh.SetName("DudeBody");
        Engine::MeshFactory::AddSquashBlendShape(mesh, "Squash", squash);
        return mesh;
    });
    Engine::GameObject& bodyObject = Child(scene, modelTransform, "Body", s * body.Triple("position"), layer);
    Engine::MeshRenderer& bodyRenderer = AddRenderer(bodyObject, bodyMesh, bodyMaterial, white);

    const TemplateReader shade = model.Child("shade");
    auto& tint = modelObject.AddComponent<PartTint>(bodyRenderer, shade.Color("color"));

    // Head: a sphere resting on its neck joint, with the eyes on its front (+z, the way the dude faces).
    const TemplateReader head = model.Child("head");
    const float headRadius = s * head.Positive("radius");
    Engine::GameObject& headObject = Child(scene, modelTransform, "Head", s * head.Triple("position"), layer);
    Engine::Mesh* headMesh = resources.Shared("Head", [&] {
        return Shifted(Engine::MeshFactory::Sphere(headRadius, sphereSegments, sphereSegments / 2),
                       glm::vec3(0.0f, -headRadius, 0.0f) - s * head.Triple("offset"));
    });
    tint.Add(AddRenderer(headObject, headMesh, material, white), shade.NonNegative("head"));
    if (model.Has("badge")) {
        AddColorBadge(resources, tint, headObject, glm::vec3(0.0f, headRadius, 0.0f) + s * head.Triple("offset"),
                      headRadius, model.Child("badge"), s, layer);
    }

    const TemplateReader eyes = model.Child("eyes");
    const glm::vec3 eyeAt = s * eyes.Triple("position");
    const glm::vec3 eyeScale = eyes.Triple("scale");
    Engine::Mesh* eyeMesh = resources.Shared("Eye", [&] {
        return ReadFlattened(
            Engine::MeshFactory::Sphere(s * eyes.Positive("radius"), sphereSegments / 2, sphereSegments / 4),
            eyes, "flatten");
    });
    const Engine::Color eyeColor = eyes.Color("color");
    for (const auto& [name, side] : {std::pair{"EyeL", -1.0f}, std::pair{"EyeR", 1.0f}}) {
        Engine::GameObject& eye =
            Child(scene, headObject.transform(), name, glm::vec3(side * eyeAt.x, eyeAt.y, eyeAt.z), layer);
        eye.transform().SetLocalScale(eyeScale);
        AddRenderer(eye, eyeMesh, material, eyeColor);
    }

    // Arms: capsules hanging from the shoulders, splayed a little.
    const TemplateReader arms = model.Child("arms");
    const float armRadius = s * arms.Positive("radius");
    const float armLength = s * arms.Positive("length");
    const glm::vec3 shoulder = s * arms.Triple("shoulder");
    const float splay = arms.Number("splay");
    Engine::Mesh* armMesh = resources.Shared("Arm", [&] {
        return ReadFlattened(Shifted(Engine::MeshFactory::Capsule(armRadius, armLength, sphereSegments / 2,
                                                                  std::max(1, segments / 2)),
                                     glm::vec3(0.0f, armLength * 0.5f - armRadius, 0.0f)),
                             arms, "flatten");
    });
    for (const auto& [name, side] : {std::pair{"ArmL", -1.0f}, std::pair{"ArmR", 1.0f}}) {
        Engine::GameObject& arm =
            Child(scene, modelTransform, name, glm::vec3(side * shoulder.x, shoulder.y, shoulder.z), layer);
        arm.transform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, side * splay));
        tint.Add(AddRenderer(arm, armMesh, material, white), shade.NonNegative("arms"));
    }

    // Feet: the anchors of the footprints, on the ground under the body.
    const TemplateReader feet = model.Child("feet");
    const glm::vec3 footAt = s * feet.Triple("position");
    const glm::vec3 footSize = s * feet.Triple("size");
    if (footSize.x <= 0.0f || footSize.y <= 0.0f || footSize.z <= 0.0f) {
        feet.Fail("size", "every side must be above 0");
    }
    Engine::Mesh* footMesh = resources.Shared("Foot", [&] {
        return ReadFlattened(
            Shifted(Engine::MeshFactory::RoundedBox(footSize, s * feet.NonNegative("roundness"), segments),
                    glm::vec3(0.0f, -footSize.y * 0.5f, -s * feet.Number("forward"))),
            feet, "flatten");
    });
    std::vector<Engine::Transform*> footAnchors;
    for (const auto& [name, side] : {std::pair{"FootL", -1.0f}, std::pair{"FootR", 1.0f}}) {
        Engine::GameObject& foot =
            Child(scene, modelTransform, name, glm::vec3(side * footAt.x, footAt.y, footAt.z), layer);
        tint.Add(AddRenderer(foot, footMesh, material, white), shade.NonNegative("feet"));
        footAnchors.push_back(&foot.transform());
    }

    // The root's components.
    const TemplateReader collider = read.Child("collider");
    auto& capsule = root.AddComponent<Engine::CapsuleCollider>();
    capsule.SetCenter(collider.Triple("center"));
    capsule.SetRadius(collider.Positive("radius"));
    capsule.SetHeight(collider.Positive("height"));

    auto& agent = root.AddComponent<Engine::NavMeshAgent>();
    ReadAgent(agent, read.Child("agent"));

    auto& animator = root.AddComponent<Engine::Animator>();
    {
        const std::string controller = read.Text("animatorController");
        try {
            animator.controller = &Engine::Animator::LoadController(controller);
        } catch (const Engine::TemplateError& e) {
            read.Fail("animatorController", e.what());
        }
    }

    auto& death = root.AddComponent<Animators::DeathAnimator>();
    {
        const TemplateReader d = read.Child("deathAnimator");
        death.dudeRenderer = &bodyRenderer;
        death.animationTime = d.NonNegative("animationTime");
        death.curve = d.Curve("curve");
    }
    auto& footsteps = root.AddComponent<Animators::DudeFootsteps>();
    {
        const TemplateReader f = read.Child("footsteps");
        footsteps.feats = footAnchors;
        footsteps.dudeRenderer = &bodyRenderer;
        footsteps.root = &root.transform();
        footsteps.effect = f.Text("effect");
        footsteps.stepTime = f.Positive("stepTime");
    }
    auto& headAnimator = root.AddComponent<Animators::HeadAnimator>();

    auto& dude = root.AddComponent<Dude>();
    dude.dudeRenderer = &bodyRenderer;
    dude.animator = &animator;
    dude.agent = &agent;
    dude.deathEffect = Effect(read, "deathEffect", root);
    dude.tapEffect = Effect(read, "tapEffect", root);
    dude.deathAnimator = &death;
    auto animatorsNamed = [&](std::string_view key) {
        std::vector<Animators::DudeAnimator*> list;
        for (const std::string& name : read.Names(key)) {
            if (name == "DudeFootsteps") {
                list.push_back(&footsteps);
            } else if (name == "HeadAnimator") {
                list.push_back(&headAnimator);
            } else if (name == "DeathAnimator") {
                list.push_back(&death);
            } else {
                read.Fail(key, "\"" + name + "\" is not DudeFootsteps, HeadAnimator or DeathAnimator");
            }
        }
        return list;
    };
    dude.animators = animatorsNamed("animators");
    dude.runAnimators = animatorsNamed("runAnimators");
    if (read.Has("cheer")) {
        const TemplateReader c = read.Child("cheer");
        dude.cheer.time = c.Positive("time");
        dude.cheer.maxDelay = c.NonNegative("maxDelay");
        dude.cheer.speedFactor = c.Positive("speedFactor");
        dude.cheer.aside = c.NonNegative("aside");
    }
}

// --- Bomb -----------------------------------------------------------------------------------------------

void ReadSpark(Engine::ParticleSystem& spark, const TemplateReader& read, ModelResources& resources) {
    spark.main.loop = true;
    spark.main.duration = 1.0f;
    const glm::vec2 lifetime = read.Pair("lifetime");
    const glm::vec2 speed = read.Pair("speed");
    const glm::vec2 size = read.Pair("size");
    if (lifetime.x <= 0.0f || lifetime.y < lifetime.x) {
        read.Fail("lifetime", "expected 0 < min <= max");
    }
    spark.main.startLifetime = {lifetime.x, lifetime.y};
    spark.main.startSpeed = {speed.x, speed.y};
    spark.main.startSize = {size.x, size.y};
    spark.main.startRotation = {0.0f, 6.2831853f};
    spark.main.startColor = Engine::MinMaxColor(read.Color("color"), read.Color("color2"));
    spark.main.gravity = glm::vec3(0.0f, -read.Number("gravity"), 0.0f);
    spark.main.maxParticles = read.Int("maxParticles", 1, 1000);
    spark.emission.rateOverTime = read.NonNegative("rate");
    spark.shape.shapeType = Engine::ParticleSystemShapeType::Sphere;
    spark.shape.radius = read.NonNegative("radius");
    spark.sizeOverLifetime.size = read.Curve("sizeOverLifetime");
    spark.renderer.texture = resources.LoadTexture(read, "texture");
}

// A dark ball with a light band (so its roll shows) as the model that rolls; beside it, upright, the cap,
// the fuse and its spark.
void BuildBomb(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    Engine::Scene& scene = context.scene;
    const int layer = root.layer();
    auto& resources = root.AddComponent<ModelResources>(data);
    Engine::Material* material = resources.NewMaterial("Toon");

    const TemplateReader model = read.Child("model");
    const int segments = model.Int("sphereSegments", 6, 64);
    const float radius = model.Positive("radius");
    Engine::GameObject& modelObject = Child(scene, root.transform(), "Model", glm::vec3(0.0f, radius, 0.0f), layer);
    Engine::Mesh* ball =
        resources.Shared("Ball", [&] { return Engine::MeshFactory::Sphere(radius, segments, segments / 2); });
    AddRenderer(modelObject, ball, material, model.Color("color"));
    const TemplateReader band = model.Child("band");
    Engine::GameObject& bandObject = Child(scene, modelObject.transform(), "Band", glm::vec3(0.0f), layer);
    bandObject.transform().SetLocalEulerAngles(band.Triple("rotation"));
    Engine::Mesh* bandMesh = resources.Shared("Band", [&] {
        return Engine::MeshFactory::Cylinder(radius * band.Positive("scale"), band.Positive("width"),
                                             segments);
    });
    AddRenderer(bandObject, bandMesh, material, band.Color("color"));

    const TemplateReader fuse = read.Child("fuse");
    Engine::GameObject& fuseObject = Child(scene, root.transform(), "Fuse", glm::vec3(0.0f, 2.0f * radius, 0.0f), layer);
    const TemplateReader cap = fuse.Child("cap");
    const float capHeight = cap.Positive("height");
    Engine::GameObject& capObject =
        Child(scene, fuseObject.transform(), "Cap", glm::vec3(0.0f, capHeight * 0.5f - cap.Number("sink"), 0.0f), layer);
    Engine::Mesh* capMesh = resources.Shared(
        "Cap", [&] { return Engine::MeshFactory::Cylinder(cap.Positive("radius"), capHeight, segments); });
    AddRenderer(capObject, capMesh, material, cap.Color("color"));

    const TemplateReader cord = fuse.Child("cord");
    const float cordLength = cord.Positive("length");
    const float cordRadius = cord.Positive("radius");
    Engine::GameObject& cordObject =
        Child(scene, fuseObject.transform(), "Cord", glm::vec3(0.0f, capHeight * 0.5f, 0.0f), layer);
    cordObject.transform().SetLocalEulerAngles(cord.Triple("rotation"));
    Engine::Mesh* cordMesh = resources.Shared("Cord", [&] {
        return ReadFlattened(Shifted(Engine::MeshFactory::Capsule(cordRadius, cordLength, segments / 2, 2),
                                     glm::vec3(0.0f, -cordLength * 0.5f + cordRadius, 0.0f)),
                             cord, "flatten");
    });
    AddRenderer(cordObject, cordMesh, material, cord.Color("color"));

    // At the cord's tip a flickering glow and the sparks it throws: particles, drawn after the outline,
    // so that they stay bright (a small glowing mesh there would be all outline).
    const glm::vec3 tip(0.0f, cordLength - cordRadius, 0.0f);
    for (const auto& [name, key] : {std::pair{"Glow", "glow"}, std::pair{"Spark", "spark"}}) {
        Engine::GameObject& object = Child(scene, cordObject.transform(), name, tip, layer);
        ReadSpark(object.AddComponent<Engine::ParticleSystem>(), fuse.Child(key), resources);
        object.AddComponent<PlayOnEnable>();
    }

    const TemplateReader collider = read.Child("collider");
    auto& sphere = root.AddComponent<Engine::SphereCollider>();
    sphere.SetCenter(glm::vec3(0.0f, radius, 0.0f));
    sphere.SetRadius(collider.Positive("radius"));

    auto& agent = root.AddComponent<Engine::NavMeshAgent>();
    ReadAgent(agent, read.Child("agent"));

    auto& bomb = root.AddComponent<Bomb>();
    bomb.agent = &agent;
    bomb.effect = Effect(read, "effect", root);
    bomb.scaleCurve = read.Curve("scaleCurve");
    bomb.speedMultiplier = read.NonNegative("speedMultiplier");
}

// --- Ground ---------------------------------------------------------------------------------------------

// The ground the dudes and bombs walk on: the walkable rectangle over the painting and the strips beside
// the view where they appear, and the endless ground plane that the spawn rays hit (on a layer that taps
// do not look at).
void BuildGround(Engine::GameObject& root, const json& data, Engine::TemplateLibrary::Context& context) {
    const TemplateReader read(data, context.file);
    if (root.layer() == 8) {
        read.Fail("layer", "the ground must not be on the tappable layer 8");
    }
    root.transform().SetLocalPosition(read.Triple("position"));
    auto& surface = root.AddComponent<Engine::NavMeshSurface>();
    const glm::vec2 size = read.Pair("size");
    if (size.x <= 0.0f || size.y <= 0.0f) {
        read.Fail("size", "both sides must be above 0");
    }
    surface.size = size;
    surface.verticalTolerance = read.Positive("verticalTolerance");
    root.AddComponent<Engine::PlaneCollider>();
}

}  // namespace

void RegisterDudeTemplates(Engine::TemplateLibrary& library) {
    library.Register("Dude", BuildDude);
    library.Register("Bomb", BuildBomb);
    library.Register("Ground", BuildGround);
    Explosion::RegisterTemplate(library);
}

}  // namespace CoreMechanic::Dudes
