/*
 * Turns the frame's touches and left mouse button into calls on UI handler components. Step
 * matches each input to a held Pointer by id and passes it to Down, Move or Up. Down raycasts once
 * and fixes which objects take the press and the drag, Move and Up then address those objects
 * wherever the pointer goes, and Up ends the pointer. Pointer records circulate between the held
 * list and a spare list, so their addresses stay stable while destroy callbacks refer to them.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Engine {

namespace {

EventSystem* g_current = nullptr;
std::vector<Canvas*> g_canvases;  // reused by Raycast

// Find compares this with finger ids, so it has to be a value no finger uses.
constexpr int MousePointerId = -1;

// The first live component implementing T on `object` or its nearest ancestor that has one.
template <class T>
T* FindHandler(GameObject* object, GameObject** owner = nullptr) {
    // Climbing lets a press on a label reach the button that holds it. `owner` is written only on
    // success, so callers set it to null first.
    for (Transform* t = object != nullptr ? &object->transform() : nullptr; t != nullptr; t = t->parent()) {
        GameObject& go = t->gameObject();
        if (go.IsDestroyed()) {
            continue;
        }
        for (const auto& c : go.components()) {
            // Handler interfaces are found by casting across from the component, and disabled
            // components are passed over.
            if (auto* h = dynamic_cast<T*>(c.get()); h != nullptr && c->isActiveAndEnabled()) {
                if (owner != nullptr) {
                    *owner = &go;
                }
                return h;
            }
        }
    }
    return nullptr;
}

// A handler of T on exactly this object (live), or null.
template <class T>
T* HandlerOn(GameObject* object) {
    if (object == nullptr || object->IsDestroyed() || !object->activeInHierarchy()) {
        return nullptr;
    }
    for (const auto& c : object->components()) {
        if (auto* h = dynamic_cast<T*>(c.get()); h != nullptr && c->isActiveAndEnabled()) {
            return h;
        }
    }
    return nullptr;
}

GameObject* ObjectOf(Graphic* graphic) {
    return graphic != nullptr ? &graphic->gameObject() : nullptr;
}

}  // namespace

// The loop's callback captures `this`, so the destructor has to remove the system, and the loop
// must outlive this object.
EventSystem::EventSystem(PlayerLoop& loop)
    : _loop(loop), _system(loop.AddSystem(LoopPhase::Update, UpdateOrder, [this] { Step(); })) {
    g_current = this;
}

EventSystem::~EventSystem() {
    _loop.RemoveSystem(_system);
    // A newer instance may have taken over as current; destroying an older one must leave it in
    // place.
    if (g_current == this) {
        g_current = nullptr;
    }
}

EventSystem* EventSystem::current() {
    return g_current;
}

void EventSystem::SetEnabled(bool enabled) {
    _enabled = enabled;
    // A finger still down when events are enabled again stays ignored until its next Began, since
    // Step drops moves that have no pointer.
    if (!enabled) {
        ForgetAll();
    }
}

Graphic* EventSystem::Raycast(const glm::vec2& screenPoint, Camera** camera) {
    if (camera != nullptr) {
        *camera = nullptr;
    }
    // Screen-space canvases first, top first; then world-space ones.
    Canvas::ScreenSpaceCanvases(g_canvases);
    // The list comes bottom first, so it is walked backwards and the first hit is the topmost.
    for (auto it = g_canvases.rbegin(); it != g_canvases.rend(); ++it) {
        // Rectangles follow the screen size, so the root is laid out again before the point is
        // tested against them.
        const_cast<Canvas&>((*it)->rootCanvas()).UpdateScreenLayout();
        if (Graphic* hit = (*it)->Raycast(screenPoint, nullptr)) {
            return hit;
        }
    }
    Canvas::WorldSpaceCanvases(g_canvases);
    for (auto it = g_canvases.rbegin(); it != g_canvases.rend(); ++it) {
        Camera* eventCamera = (*it)->eventCamera();
        if (eventCamera == nullptr) {
            continue;
        }
        if (Graphic* hit = (*it)->Raycast(screenPoint, eventCamera)) {
            if (camera != nullptr) {
                *camera = eventCamera;
            }
            return hit;
        }
    }
    return nullptr;
}

EventSystem::Pointer* EventSystem::Find(int id) {
    for (auto& p : _pointers) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

template <class Gone>
void EventSystem::Retire(Gone gone) {
    size_t kept = 0;
    for (size_t i = 0; i < _pointers.size(); ++i) {
        if (gone(*_pointers[i])) {
            *_pointers[i] = Pointer{};  // lets go of its objects' destroy tokens
            _spare.push_back(std::move(_pointers[i]));
        } else {
            // Compacts in place: with A, B, C held and B gone, B's slot is left null, C swaps into
            // it, and the resize to 2 drops the null.
            std::swap(_pointers[kept++], _pointers[i]);
        }
    }
    _pointers.resize(kept);
}

void EventSystem::Forget(const Pointer& pointer) {
    Retire([&](const Pointer& p) { return &p == &pointer; });
}

void EventSystem::ForgetAll() {
    Retire([](const Pointer&) { return true; });
}

void EventSystem::Step() {
    if (!_enabled) {
        return;
    }
    // Whatever is still unmarked at the end of the step had no input this frame and is retired
    // without an up or click.
    for (auto& p : _pointers) {
        p->seen = false;
    }
    const int touches = Input::touchCount();
    for (int i = 0; i < touches; ++i) {
        const Touch touch = Input::GetTouch(i);
        Pointer* pointer = Find(touch.fingerId);
        switch (touch.phase) {
            case TouchPhase::Began:
                if (pointer != nullptr) {
                    Forget(*pointer);  // a finger id reused without its end
                }
                Down(touch.fingerId, touch.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (pointer != nullptr) {
                    pointer->seen = true;
                    Move(*pointer, touch.position);
                }
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (pointer != nullptr) {
                    Up(*pointer, touch.position, touch.phase == TouchPhase::Ended);
                }
                break;
        }
    }
    // The mouse is a pointer of its own while no finger is down (a touch screen may report both).
    const glm::vec2 mouse(Input::mousePosition());
    if (Pointer* pointer = Find(MousePointerId)) {
        // The second test also ends a press whose button-up frame was not observed.
        if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
            Up(*pointer, mouse, true);
        } else {
            pointer->seen = true;
            Move(*pointer, mouse);
        }
    } else if (touches == 0 && Input::GetMouseButtonDown(0)) {
        Down(MousePointerId, mouse);
    }
    // Fingers that went away without an end.
    Retire([](const Pointer& p) { return !p.seen; });
}

void EventSystem::Down(int id, const glm::vec2& position) {
    std::unique_ptr<Pointer> owned;
    if (_spare.empty()) {
        owned = std::make_unique<Pointer>();
    } else {
        owned = std::move(_spare.back());
        _spare.pop_back();
    }
    Pointer& pointer = *owned;
    pointer.id = id;
    pointer.seen = true;
    _pointers.push_back(std::move(owned));

    PointerEventData& data = pointer.data;
    data.pointerId = id;
    data.position = position;
    data.pressPosition = position;
    Camera* camera = nullptr;
    Graphic* hit = Raycast(position, &camera);
    data.pointerCurrentRaycast = hit;
    data.pointerPressRaycast = hit;
    data.pressEventCamera = camera;
    GameObject* over = ObjectOf(hit);
    // A press over nothing keeps its pointer with no press or drag object, so sliding onto a
    // button and releasing there doesn't click it.
    if (over == nullptr) {
        return;
    }
    GameObject* press = nullptr;
    IPointerDownHandler* down = FindHandler<IPointerDownHandler>(over, &press);
    // With no down handler, the nearest click handler owns the press. If neither exists, `press`
    // stays null.
    if (down == nullptr) {
        FindHandler<IPointerClickHandler>(over, &press);
    }
    GameObject* drag = nullptr;
    FindHandler<IDragHandler>(over, &drag);
    pointer.press = press;
    pointer.drag = drag;
    data.pointerPress = press;
    Pointer* p = &pointer;
    if (press != nullptr) {
        // The callback holds a raw Pointer address, which stays valid as the list grows because
        // each record is allocated separately.
        pointer.pressGone = press->GetCancellationTokenOnDestroy().Register([p] {
            p->press = nullptr;
            p->data.pointerPress = nullptr;
        });
    }
    if (drag != nullptr) {
        pointer.dragGone = drag->GetCancellationTokenOnDestroy().Register([p] { p->drag = nullptr; });
    }
    // The raycast targets may go while the pointer is held: only pointers to live ones are handed out.
    if (down != nullptr) {
        down->OnPointerDown(data);
    }
}

void EventSystem::Move(Pointer& pointer, const glm::vec2& position) {
    PointerEventData& data = pointer.data;
    data.delta = position - data.position;
    // A still pointer sends no drag events. Moving from (100, 200) to (103, 198) gives a delta of
    // (3, -2).
    if (data.delta == glm::vec2(0.0f)) {
        return;
    }
    data.position = position;
    data.pointerCurrentRaycast = Raycast(position);
    data.pointerPressRaycast = nullptr;  // it may be gone by now
    data.dragging = true;
    if (IDragHandler* drag = HandlerOn<IDragHandler>(pointer.drag)) {
        drag->OnDrag(data);
    }
}

void EventSystem::Up(Pointer& pointer, const glm::vec2& position, bool click) {
    PointerEventData& data = pointer.data;
    data.delta = position - data.position;
    data.position = position;
    Graphic* over = Raycast(position);
    data.pointerCurrentRaycast = over;
    data.pointerPressRaycast = nullptr;
    GameObject* press = pointer.press;
    // The up event goes to the pressed object even when the release happens elsewhere, and also
    // when the touch was cancelled.
    if (IPointerUpHandler* up = HandlerOn<IPointerUpHandler>(press)) {
        up->OnPointerUp(data);
    }
    // OnPointerUp may destroy the pressed object, which nulls pointer.press; comparing it with the
    // local copy stops the click in that case.
    if (click && press != nullptr && pointer.press == press) {
        GameObject* clickOwner = nullptr;
        IPointerClickHandler* handler = FindHandler<IPointerClickHandler>(ObjectOf(over), &clickOwner);
        // Owners are compared rather than graphics, so pressing a button's label and releasing on
        // its icon still clicks.
        if (handler != nullptr && clickOwner == press) {
            handler->OnPointerClick(data);
        }
    }
    // Comes last because emptying the record resets `data`, which the handlers above receive.
    Forget(pointer);
}

}  // namespace Engine
