/*
 * Builds a small showcase scene: four bobbing capsules, a checkered board, two lines of text and
 * coins that keep flying into a counter. BuildDemoScene creates the objects and puts the meshes,
 * materials, textures, font and scripted input into one DemoAssets object, which the scene refers
 * to by plain pointer and the caller receives. After that two components do the running work: one
 * casts a ray on each left click and reports the hit, the other starts coin flights on a timer and
 * counts the arrivals. Without a graphics context the objects are still made, but materials and
 * textures are left out.
 */
#include "app/DemoScene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "effects/CollectConfig.h"
#include "effects/CollectController.h"
#include "effects/CollectItem.h"
#include "effects/PoolCollectElements.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ScreenText.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/RoundedImage.h"

using namespace Engine;
namespace Fx = Corvane::Core::Effects;

// Owner of what the scene's components hold as raw pointers, so it has to stay alive as long as
// they are in use. The vectors hold unique_ptr, not values, so pointers handed out earlier stay
// valid when a vector grows.
struct DemoAssets : DemoResources {
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture2D>> textures;
    std::unique_ptr<Font> font;
    std::unique_ptr<ScriptedInput> script;
    Texture2D* disc = nullptr;  // the coins' round shape, among `textures`

    Mesh* Keep(Mesh mesh) {
        meshes.push_back(std::make_unique<Mesh>(std::move(mesh)));
        return meshes.back().get();
    }
    // May return null, so callers that go on to use the material, as the board does, have to check
    // it first.
    Material* NewMaterial(const char* shader) {
        if (GraphicsContext::Current() == nullptr) {
            return nullptr;  // running without rendering: objects but no materials
        }
        materials.push_back(std::make_unique<Material>(Shader::Find(shader)));
        return materials.back().get();
    }
};


namespace {

constexpr int TappableLayer = 8;

// Prints and shows what a click hits.
class ClickReporter : public Component {
public:
    // The label is not owned and may be null, which is what MakeText returns without a font; hits
    // then go to stdout only.
    explicit ClickReporter(ScreenText* label) : _label(label) {}

protected:
    void Update() override {
        if (!Input::GetMouseButtonDown(0)) {
            return;
        }
        Camera* camera = Camera::main();
        if (camera == nullptr) {
            return;
        }
        const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
        RaycastHit hit;
        std::string line;
        // The mask is the default raycast layers, not one built from TappableLayer, so hits are
        // not limited to the capsules.
        if (Physics::Raycast(ray, hit, Physics::Infinity, Physics::DefaultRaycastLayers)) {
            char buffer[160];
            // snprintf cuts the line at 159 characters, so a long object name shortens the report
            // instead of overrunning the buffer.
            std::snprintf(buffer, sizeof buffer, "hit %s at (%.2f, %.2f, %.2f), %.2f away",
                          hit.gameObject->name().c_str(), hit.point.x, hit.point.y, hit.point.z, hit.distance);
            line = buffer;
        } else {
            line = "missed";
        }
        std::printf("demo: %s\n", line.c_str());
        // Flushed at once so that the line shows up promptly when stdout is a pipe or a file.
        std::fflush(stdout);
        if (_label != nullptr) {
            _label->SetText(line);
        }
    }

private:
    ScreenText* _label;
};

Camera& MakeCamera(Scene& scene, const Color& background) {
    GameObject& go = scene.CreateGameObject("Main Camera");
    // Height and pitch go together: 10 / tan(55°) is about 7, so from z = -7 the middle of the
    // view meets the ground close to the origin. Change one and the others need adjusting.
    go.transform().SetPosition({0.0f, 10.0f, -7.0f});
    go.transform().SetEulerAngles({55.0f, 0.0f, 0.0f});
    Camera& camera = go.AddComponent<Camera>();
    camera.SetFieldOfView(50.0f);
    camera.SetBackgroundColor(background);
    // ClickReporter looks the camera up through Camera::main(), so clicks depend on this call.
    camera.SetAsMain();
    return camera;
}

ScreenText* MakeText(Scene& scene, Font* font, const std::string& name, const std::string& text, const Rect& rect,
                     float size, const Color& color) {
    if (font == nullptr) {
        return nullptr;
    }
    ScreenText& t = scene.CreateGameObject(name).AddComponent<ScreenText>();
    t.SetFont(font);
    t.SetText(text);
    t.SetRect(rect);
    t.SetFontSize(size);
    t.SetColor(color);
    t.SetAlignment({HorizontalAlignment::Center, VerticalAlignment::Top});
    return &t;
}


// Every couple of seconds a handful of coins flies from the middle of the screen into the counter at the
// top, which counts up as they land.
class CoinShower : public Component {
public:
    CoinShower(Fx::CollectController& controller, GameObject& source, GameObject& target, Text* counter,
               Fx::CollectConfig config)
        : _controller(controller), _source(source), _target(target), _counter(counter), _config(std::move(config)) {}

    static constexpr int CoinsPerFlight = 8;
    static constexpr float Interval = 2.5f;

protected:
    // _clock counts down to the next flight. Adding Interval instead of assigning it carries the
    // overshoot along: at -0.01 the next wait is 2.49 s, so the rhythm does not drift with the
    // frame rate.
    void Update() override {
        _clock -= Time::deltaTime();
        if (_clock > 0.0f) {
            return;
        }
        _clock += Interval;
        // Each flight remembers the total before its own coins. If a second flight starts while
        // the first is in the air, its base is 8, and a share of 0.5 gives 8 + 4 = 12 whatever the
        // first one still reports.
        const int base = _banked;
        _banked += CoinsPerFlight;
        // The flight gets the address of the member config and a callback that holds this
        // component, so both must remain valid while coins are flying.
        _controller.ResourceFlight(Fx::CollectTypeFly::UiToUi, &_source, &_target, CoinsPerFlight, &_config, nullptr,
                                   [this, base](float share) { OnProgress(base, share); });
    }

private:
    // Turns a flight's share into a total. Adding 0.5 before the cast rounds to the nearest coin,
    // so a share a hair under 3/8 still counts as 3 rather than 2.
    void OnProgress(int base, float share) {
        // A share of 0 is an aborted coin: the counter never goes back.
        const int shown = base + static_cast<int>(share * CoinsPerFlight + 0.5f);
        if (shown > _shown) {
            _shown = shown;
            if (_counter != nullptr) {
                _counter->SetText(std::to_string(_shown));
            }
            // A little pop of the counter's coin for each one that lands.
            _pop.Kill();
            // A pop that was cut short leaves the coin enlarged. Without this reset the next pop
            // would take that size as its start and return to it, and the icon would grow bit by
            // bit.
            _target.transform().SetLocalScale(glm::vec3(1.0f));
            // Two yoyo loops are one way up and one way back, 0.16 s in all.
            _pop = DOScale(_target.transform(), 1.25f, 0.08f).SetLoops(2, LoopType::Yoyo);
        }
    }

    Fx::CollectController& _controller;
    GameObject& _source;
    GameObject& _target;
    Text* _counter;
    Fx::CollectConfig _config;
    Tween _pop;
    float _clock = 0.4f;
    // _banked counts coins as they are launched, _shown those the counter has reached; the two
    // differ while a flight is on its way.
    int _banked = 0;
    int _shown = 0;
};

// A gold coin: a darker rim disc with a lighter face on it.
Fx::CollectItem& MakeCoin(Scene& scene, Transform& parent, Texture* disc, float size) {
    // Three nested images share one disc sprite, and all sizes follow from `size`: for 50 the face
    // is 37 across and the shine 11, set 7 up and to the left.
    GameObject& coin = scene.CreateGameObject("Coin", &parent);
    coin.AddComponent<RectTransform>().SetSizeDelta({size, size});
    auto& rim = coin.AddComponent<Image>();
    rim.SetSprite(disc);
    rim.SetColor({0.86f, 0.58f, 0.12f, 1.0f});
    // Coins pass over the whole screen, so none of their images may catch pointer events.
    rim.SetRaycastTarget(false);
    GameObject& face = scene.CreateGameObject("Face", &coin.transform());
    face.AddComponent<RectTransform>().SetSizeDelta({size * 0.74f, size * 0.74f});
    auto& faceImage = face.AddComponent<Image>();
    faceImage.SetSprite(disc);
    faceImage.SetColor({1.0f, 0.84f, 0.30f, 1.0f});
    faceImage.SetRaycastTarget(false);
    GameObject& shine = scene.CreateGameObject("Shine", &face.transform());
    auto& shineRect = shine.AddComponent<RectTransform>();
    shineRect.SetSizeDelta({size * 0.22f, size * 0.22f});
    shineRect.SetAnchoredPosition({-size * 0.14f, size * 0.14f});
    auto& shineImage = shine.AddComponent<Image>();
    shineImage.SetSprite(disc);
    shineImage.SetColor({1.0f, 0.97f, 0.80f, 0.9f});
    shineImage.SetRaycastTarget(false);
    auto& item = coin.AddComponent<Fx::CollectItem>();
    item.SetTypeItem(Fx::CollectTypeItem::Ui);
    item.SetImage(&rim);
    return item;
}

// The coins demo: a screen-space canvas with the counter at the top and the pool of coins.
void BuildCoins(Scene& scene, DemoAssets& res, float w, float h) {
    GameObject& root = scene.CreateGameObject("Coins UI");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().SetRenderMode(RenderMode::ScreenSpaceOverlay);

    // Sizes here derive from the screen height and offsets from both dimensions: at a height of
    // 1000 a flying coin is 45 across and the counter's coin 54.
    const float coinSize = h * 0.045f;
    GameObject& icon = scene.CreateGameObject("Counter Coin", &root.transform());
    {
        auto& rect = icon.AddComponent<RectTransform>();
        // Equal anchors pin the icon to the top centre, so the position below is an offset from
        // that point and its negative y goes down.
        rect.SetAnchorMin({0.5f, 1.0f});
        rect.SetAnchorMax({0.5f, 1.0f});
        rect.SetSizeDelta({coinSize * 1.2f, coinSize * 1.2f});
        rect.SetAnchoredPosition({-w * 0.07f, -h * 0.165f});
    }
    Fx::CollectItem& iconLook = MakeCoin(scene, root.transform(), res.disc, coinSize * 1.2f);
    // The counter's own coin is a copy of the flying ones, standing still: its item plays no part.
    iconLook.transform().SetParent(&icon.transform(), false);
    iconLook.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    // This removes the item component only; the object and its images stay as the icon. iconLook
    // must not be used after this.
    GameObject::Destroy(iconLook);

    // Stays null without a font, and CoinShower checks for that before writing to it.
    Text* counter = nullptr;
    if (res.font != nullptr) {
        GameObject& label = scene.CreateGameObject("Counter", &root.transform());
        auto& rect = label.AddComponent<RectTransform>();
        rect.SetAnchorMin({0.5f, 1.0f});
        rect.SetAnchorMax({0.5f, 1.0f});
        // Half of this width, 0.15 w, goes into the x offset below because the position is that of
        // the rectangle's centre. For a 600 by 1000 screen x is -42 + 27 + 12 + 90 = 87, so the
        // left edge is at -3, 12 to the right of the icon's edge at -15.
        rect.SetSizeDelta({w * 0.3f, coinSize * 1.6f});
        // Just right of the counter's coin.
        rect.SetAnchoredPosition({-w * 0.07f + coinSize * 0.6f + h * 0.012f + w * 0.15f, -h * 0.165f});
        counter = &label.AddComponent<Text>();
        counter->SetFont(res.font.get());
        counter->SetFontSize(h * 0.05f);
        counter->SetColor({0.55f, 0.36f, 0.05f, 1.0f});
        counter->SetAlignment({HorizontalAlignment::Left, VerticalAlignment::Middle});
        counter->SetWrap(false);
        // Matches the initial _shown; the text is next written when a coin raises that number.
        counter->SetText("0");
    }

    GameObject& source = scene.CreateGameObject("Coin Source", &root.transform());
    source.AddComponent<RectTransform>().SetSizeDelta({0.0f, 0.0f});

    GameObject& poolObject = scene.CreateGameObject("Coin Pool", &root.transform());
    poolObject.AddComponent<RectTransform>();
    auto& pool = poolObject.AddComponent<Fx::PoolCollectElements>();
    // In terms of CoinsPerFlight, 16 is two flights' worth of coins and the maximum of 24 is
    // three.
    pool.ProtoUiInfo().SetStartCount(16);
    pool.ProtoUiInfo().SetMaxCount(24);
    Texture* disc = res.disc;
    // disc and coinSize are captured by value because they are locals of this function, while the
    // scene is captured by reference and must outlive the pool's use of this factory.
    pool.ProtoUiInfo().SetProtoElement([&scene, disc, coinSize](Transform& parent) -> Fx::CollectItem& {
        return MakeCoin(scene, parent, disc, coinSize);
    });
    // Comes after the counts and the factory have been set, since the first coins are made from
    // them.
    pool.CreateStartElements();

    Fx::CollectConfig config;
    config.SetDelayTime({0.8f, 1.15f});
    config.SetDelayStartTime({0.0f, 0.35f});
    config.SetPosPerp({0.3f, 0.7f});
    config.SetLenghtPerp({-0.35f, 0.35f});  // bends to either side of the straight line
    config.SetProgressCurve(AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f));
    // A coin starts at 0.3 of its size, swells to 1.3 a fifth of the way along and shrinks to 0.8
    // by the time it arrives.
    config.SetScaleProgress(AnimationCurve({{0.0f, 0.3f, 0.0f, 6.0f}, {0.2f, 1.3f, 0.0f, 0.0f}, {1.0f, 0.8f, -0.6f, 0.0f}}));
    config.SetNeedRotate(false);

    auto& controller = root.AddComponent<Fx::CollectController>();
    controller.Construct(pool);
    root.AddComponent<CoinShower>(controller, source, icon, counter, std::move(config));
}

}  // namespace

// The caller has to hold on to the result while the scene is in use; dropping it frees meshes,
// materials and the font that components still point to.
std::unique_ptr<DemoResources> BuildDemoScene(Scene& scene, PlayerLoop& loop, const std::filesystem::path& assets,
                                              bool scriptedClick) {
    auto res = std::make_unique<DemoAssets>();
    Camera& camera = MakeCamera(scene, {0.98f, 0.93f, 0.84f, 1.0f});
    const glm::ivec2 screen = Camera::ScreenSize();

    // Ground: a pale card with a ground collider for rays.
    GameObject& ground = scene.CreateGameObject("Ground");
    ground.AddComponent<PlaneCollider>();
    {
        auto& r = ground.AddComponent<MeshRenderer>();
        r.SetMesh(res->Keep(MeshFactory::GroundQuad(14.0f, 14.0f)));
        r.SetMaterial(res->NewMaterial("Toon"));
        r.SetColor({0.93f, 0.95f, 0.97f, 1.0f});
    }

    // Four chunky capsules on the tappable layer, bobbing.
    Mesh* capsule = res->Keep(MeshFactory::Capsule(0.45f, 1.6f, 24, 8));
    const Color colors[] = {{0.97f, 0.45f, 0.42f, 1}, {0.30f, 0.75f, 0.72f, 1}, {0.99f, 0.80f, 0.30f, 1},
                            {0.58f, 0.48f, 0.85f, 1}};
    Material* toon = res->NewMaterial("Toon");
    for (int i = 0; i < 4; ++i) {
        GameObject& dude = scene.CreateGameObject("Capsule " + std::to_string(i + 1));
        dude.SetLayer(TappableLayer);
        // x runs -1.8, -0.6, 0.6, 1.8 and every other capsule stands 0.6 further back. y is half
        // the height, so the capsules rest on the ground at the low point of their bob.
        dude.transform().SetPosition({-1.8f + 1.2f * static_cast<float>(i), 0.8f, 0.6f * static_cast<float>(i % 2)});
        auto& r = dude.AddComponent<MeshRenderer>();
        r.SetMesh(capsule);
        r.SetMaterial(toon);
        r.SetColor(colors[i]);
        auto& c = dude.AddComponent<CapsuleCollider>();
        c.SetRadius(0.45f);
        c.SetHeight(1.6f);
        // Durations of 0.6, 0.7, 0.8 and 0.9 s keep the capsules out of step with each other; -1
        // loops without end.
        DOLocalMove(dude.transform(), dude.transform().localPosition() + glm::vec3(0, 0.35f, 0), 0.6f + 0.1f * i)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }

    // A textured quad standing at the back: a soft checker made in code (textures need a GL context).
    if (GraphicsContext::Current() != nullptr) {
        auto checker = std::make_unique<Texture2D>(64, 64);
        std::vector<Color> pixels(64 * 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Squares are 8 pixels wide, which makes 8 by 8 of them: pixel (0, 0) gives 0 and
                // is dark, pixel (8, 0) gives 1 and is light.
                const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
                pixels[static_cast<size_t>(y * 64 + x)] =
                    dark ? Color{0.45f, 0.62f, 0.95f, 1} : Color{1.0f, 1.0f, 1.0f, 1};
            }
        }
        checker->SetPixels(pixels);
        checker->Apply();
        GameObject& board = scene.CreateGameObject("Board");
        board.transform().SetPosition({0.0f, 1.0f, 3.0f});
        board.transform().SetEulerAngles({-10.0f, 0.0f, 0.0f});
        auto& r = board.AddComponent<MeshRenderer>();
        r.SetMesh(res->Keep(MeshFactory::Quad(3.0f, 2.0f)));
        Material* textured = res->NewMaterial("Toon");
        if (textured != nullptr) {
            textured->SetTexture("_MainTex", checker.get());
        }
        r.SetMaterial(textured);
        r.SetColor({1.0f, 1.0f, 1.0f, 1.0f});
        // Moving the unique_ptr leaves the texture where it is, so the pointer given to the
        // material stays good.
        res->textures.push_back(std::move(checker));
    }

    // Text: a title and a line that tells what the last click hit.
    res->font = Font::Load(assets / "fonts" / "Quicksand-Bold.ttf", 64.0f);  // FontError names the file
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    MakeText(scene, res->font.get(), "Title", "Paint Dudes", {0, h * 0.88f, w, h * 0.1f}, h * 0.06f,
             {0.25f, 0.22f, 0.35f, 1});
    ScreenText* label = MakeText(scene, res->font.get(), "Hit", "click a capsule", {0, h * 0.02f, w, h * 0.08f},
                                 h * 0.03f, {0.35f, 0.32f, 0.45f, 1});

    camera.gameObject().AddComponent<ClickReporter>(label);

    // Has to happen before BuildCoins, which reads res->disc for every coin; without a context the
    // pointer stays null.
    if (GraphicsContext::Current() != nullptr) {
        auto disc = GameUI::RoundedImage::MakeDiscTexture(128);
        disc->Apply();
        res->disc = disc.get();
        res->textures.push_back(std::move(disc));
    }
    BuildCoins(scene, *res, w, h);

    // The point aimed at lies inside the second capsule throughout its bob: its centre moves
    // between y = 0.8 and 1.15 and it reaches 0.8 either way, so 0.9 is always covered.
    if (scriptedClick) {
        // Headless: click the second capsule once, so the raycast shows in the output and the picture.
        const glm::vec3 at = camera.WorldToScreenPoint({-0.6f, 0.9f, 0.6f});
        // Kept among the resources because the click is scheduled for frame 10, long after this
        // function has returned.
        res->script = std::make_unique<ScriptedInput>(loop);
        res->script->Click(10, {at.x, at.y});
    }
    return res;
}
