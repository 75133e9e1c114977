#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/PipelineFixture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;

namespace {

const Color32 Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), Yellow(255, 255, 0), White(255, 255, 255),
    Magenta(255, 0, 255), Cyan(0, 255, 255);

// The pipeline's camera 4 units above the ground looking straight down (screen up is +Z), into a
// 128 x 128 target, and a 400 x 400 canvas lying on the ground under it, a hundredth of a unit per canvas
// unit. Expected pixels are found through the canvas's transform and the camera, not the UI code.
class CanvasRenderTest : public PipelineTest {
protected:
    static constexpr int ViewSize = 128;
    RenderTexture view{ViewSize, ViewSize};
    Canvas* canvas = nullptr;
    std::vector<Color32> pixels;

    void SetUp() override {
        PipelineTest::SetUp();
        camera->transform().SetPosition({0, 4, 0});
        camera->transform().SetEulerAngles({90, 0, 0});
        camera->SetTargetTexture(&view, {ViewSize, ViewSize});
        canvas = &MakeCanvas("canvas");
    }

    Canvas& MakeCanvas(const std::string& name) {
        GameObject& go = world.scene.CreateGameObject(name);
        go.transform().SetEulerAngles({90, 0, 0});
        go.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
        go.AddComponent<RectTransform>().SetSizeDelta({400, 400});
        return go.AddComponent<Canvas>();
    }

    // An element `size` canvas units wide and high with its centre at `centre`, in `parent`'s rectangle
    // (point anchors at its centre).
    static RectTransform& AddElement(TestWorld& w, const std::string& name, Transform& parent,
                                     const glm::vec2& centre, const glm::vec2& size) {
        GameObject& go = w.scene.CreateGameObject(name, &parent);
        auto& rt = go.AddComponent<RectTransform>();
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(centre);
        return rt;
    }

    // A point-sampled texture of `width` x `height` pixels, row 0 at the bottom.
    static std::unique_ptr<Texture2D> MakeTexture(int width, int height, std::vector<Color32> px) {
        auto t = std::make_unique<Texture2D>(width, height);
        t->SetFilterMode(FilterMode::Point);
        t->SetWrapMode(TextureWrapMode::Clamp);
        t->SetPixels32(px);
        t->Apply();
        return t;
    }

    void Render() {
        pipeline.Prepare(world.scene);
        world.Step();
        pixels = view.ReadPixels32();
    }

    // The pixel showing this point of the canvas (canvas units, from its centre).
    Color32 On(const Canvas& c, const glm::vec2& p) const {
        const glm::vec3 w = c.transform().TransformPoint({p.x, p.y, 0});
        const glm::vec3 s = camera->WorldToScreenPoint(w);
        const int x = static_cast<int>(std::floor(s.x));
        const int y = static_cast<int>(std::floor(s.y));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < ViewSize && y < ViewSize) << "off the picture: " << x << "," << y;
        return At(pixels, x, y, ViewSize);
    }
    Color32 On(const glm::vec2& p) const { return On(*canvas, p); }

    struct Probe {
        glm::vec2 at;
        Color32 expected;
        const char* what;
    };
    void Expect(std::initializer_list<Probe> probes) const {
        for (const Probe& p : probes) {
            const Color32 c = On(p.at);
            EXPECT_EQ(c, p.expected) << p.what << " at (" << p.at.x << ", " << p.at.y << "): " << Describe(c);
        }
    }
};

TEST_F(CanvasRenderTest, GraphicsOfAGroundCanvasDrawInHierarchyOrderAndClipToTheirMask) {
    Transform& root = canvas->transform();
    // The picture: canvas x -200..0, y -50..150, a texture of four quadrants.
    auto quadrants = MakeTexture(2, 2, {Red, Green, Blue, Yellow});
    // Its child is made first, so only the hierarchy puts it over the picture.
    GameObject& childObject = world.scene.CreateGameObject("child");
    RectTransform& picture = AddElement(world, "picture", root, {-100, 50}, {200, 200});
    picture.gameObject().AddComponent<RawImage>().SetTexture(quadrants.get());
    childObject.transform().SetParent(&picture.transform(), false);
    auto& child = childObject.AddComponent<RectTransform>();
    child.SetAnchorMin({0.75f, 0.75f});  // the centre of the picture's top-right quadrant
    child.SetAnchorMax({0.75f, 0.75f});
    child.SetSizeDelta({60, 60});
    childObject.AddComponent<RawImage>();  // no texture: white
    // Later than the picture and over its bottom half, but transparent black: nothing shows.
    AddElement(world, "hidden", root, {-100, -25}, {200, 150})
        .gameObject()
        .AddComponent<Image>()
        .SetColor(Color::Clear());
    // A mask over x 20..200, y -200..-20, and a bar in it reaching out to x -100, half magenta, half cyan.
    RectTransform& mask = AddElement(world, "mask", root, {110, -110}, {180, 180});
    mask.gameObject().AddComponent<RectMask2D>();
    auto halves = MakeTexture(2, 1, {Magenta, Cyan});
    RectTransform& bar = AddElement(world, "bar", mask.transform(), {-60, 0}, {300, 60});
    bar.gameObject().AddComponent<RawImage>().SetTexture(halves.get());

    Render();
    const Color32 bg = Background32();
    Expect({
        {{-150, 0}, Red, "bottom-left quadrant"},
        {{-50, 0}, Green, "bottom-right quadrant"},
        {{-150, 100}, Blue, "top-left quadrant"},
        {{-90, 60}, Yellow, "top-right quadrant"},
        {{-185, -35}, Red, "just inside the bottom-left corner"},
        {{-215, 0}, bg, "left of the picture"},
        {{-150, 165}, bg, "above the picture"},
        {{15, 100}, bg, "right of the picture"},
        {{-50, 100}, White, "the child over its parent"},
        {{-150, -75}, bg, "under the transparent image, outside the picture"},
        // The bar's texture split is at canvas x 50; squeezing the whole texture into the mask would put
        // it at 110.
        {{35, -110}, Magenta, "the bar's left half, inside the mask"},
        {{80, -110}, Cyan, "the bar's right half"},
        {{190, -110}, Cyan, "the bar's right end"},
        {{0, -110}, bg, "the bar outside the mask"},
        {{-80, -110}, bg, "the bar far outside the mask"},
        {{80, -150}, bg, "in the mask, under the bar"},
    });

    // The sweep: moving the bar's transform (as a tween does) moves it within the mask.
    bar.transform().SetLocalPosition(bar.transform().localPosition() + glm::vec3(150, 0, 0));
    Render();
    Expect({
        {{35, -110}, bg, "left of the moved bar"},
        {{80, -110}, Magenta, "the moved bar's left half"},
        {{190, -110}, Magenta, "up to the mask's edge"},
    });
}

TEST_F(CanvasRenderTest, CanvasesDrawInSortingOrderForTheCamerasThatShowThem) {
    // Two canvases on the same ground: the first's image covers x -200..200, the second's x -100..100.
    Canvas& first = *canvas;
    GameObject& fill =
        AddElement(world, "first fill", first.transform(), {0, 0}, {400, 100}).gameObject();
    fill.AddComponent<Image>().SetColor(Color(1, 0, 0, 1));
    Canvas& second = MakeCanvas("second");
    AddElement(world, "second fill", second.transform(), {0, 0}, {200, 100})
        .gameObject()
        .AddComponent<Image>()
        .SetColor(Color(0, 0, 1, 1));
    GameObject& otherCameraObject = world.scene.CreateGameObject("other camera");
    Camera& otherCamera = otherCameraObject.AddComponent<Camera>();
    otherCamera.SetEnabled(false);

    struct Case {
        const char* what;
        int firstOrder;
        RenderMode firstMode;
        Camera* firstCamera;
        int firstLayer;
        bool fillActive;
        Color32 overlap, firstOnly;
    };
    const Color32 bg = Background32();
    const Case cases[] = {
        {"equal orders: the later enabled on top", 0, RenderMode::WorldSpace, nullptr, 0, true, Blue, Red},
        {"higher order on top", 1, RenderMode::WorldSpace, nullptr, 0, true, Red, Red},
        {"lower order under", -1, RenderMode::WorldSpace, nullptr, 0, true, Blue, Red},
        {"a screen-space canvas is not in the world stage", 1, RenderMode::ScreenSpaceOverlay, nullptr, 0, true,
         Blue, bg},
        {"another camera's canvas", 1, RenderMode::WorldSpace, &otherCamera, 0, true, Blue, bg},
        {"this camera's canvas", 1, RenderMode::WorldSpace, camera, 0, true, Red, Red},
        {"on a layer the camera hides", 1, RenderMode::WorldSpace, nullptr, 5, true, Blue, bg},
        {"inactive element", 1, RenderMode::WorldSpace, nullptr, 0, false, Blue, bg},
    };
    camera->SetCullingMask(~(1 << 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first.SetSortingOrder(c.firstOrder);
        first.SetRenderMode(c.firstMode);
        if (c.firstMode == RenderMode::WorldSpace) {
            // Back on the ground where a screen-space spell put it over the screen.
            first.transform().SetPosition({0, 0, 0});
            first.transform().SetEulerAngles({90, 0, 0});
            first.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
            first.gameObject().GetComponent<RectTransform>()->SetSizeDelta({400, 400});
        }
        first.SetWorldCamera(c.firstCamera);
        first.gameObject().SetLayer(c.firstLayer);
        fill.SetActive(c.fillActive);
        Render();
        // The second canvas lies where the first one did (a screen-space one is laid over the screen).
        const Canvas& ground = c.firstMode == RenderMode::WorldSpace ? first : second;
        EXPECT_EQ(On(ground, {0, 0}), c.overlap) << Describe(On(ground, {0, 0}));
        EXPECT_EQ(On(ground, {150, 0}), c.firstOnly) << Describe(On(ground, {150, 0}));
    }

    // Named as its camera, it is drawn by it alone, whatever that camera's culling mask.
    first.SetWorldCamera(camera);
    first.gameObject().SetLayer(5);
    fill.SetActive(true);
    Render();
    EXPECT_EQ(On(first, {150, 0}), Red) << Describe(On(first, {150, 0}));

    // A canvas below another draws its own subtree once, in its own order: here before the outer one.
    first.SetWorldCamera(nullptr);
    first.gameObject().SetLayer(0);
    first.SetSortingOrder(0);
    second.SetSortingOrder(-1);
    second.transform().SetParent(&first.transform());
    Render();
    EXPECT_EQ(On(first, {0, 0}), Red) << Describe(On(first, {0, 0}));
}

}  // namespace
