#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "effects/CollectItem.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"

namespace Engine {
class Container;
class GameObject;
}  // namespace Engine

namespace Corvane::Core::Effects {

class PoolCollectElements;

// Flies pooled items from one object to another, each on its own bent path and with its own timing,
// reporting the share that has arrived after every arrival. Each item is a routine stepped once a frame
// in game time; the routines end when this component's object goes.
class CollectController : public Engine::Component {
public:
    using ProgressCallback = std::function<void(float)>;

    void Construct(PoolCollectElements& pool);
    void Inject(Engine::Container& container) override;

    // Starts `itemCount` items from `from` to `to` (nothing for 0 or less). `collectConfig` null: each
    // item's own default config. `onAnimProgress` hears the share of this flight's items that have
    // arrived (after every arrival; 1 once the last is in) and 0 whenever an item is aborted because its
    // start or target went. Flights may overlap: each reports on its own items only.
    void ResourceFlight(CollectTypeFly typeFly, Engine::GameObject* from, Engine::GameObject* to, int64_t itemCount,
                        const CollectConfig* collectConfig, const CollectItem::NewInfo* newInfo,
                        ProgressCallback onAnimProgress);

    // Items in flight, over all flights.
    int AnimCount() const { return m_animCount; }
    CollectTypeFly CurrentTypeFly() const { return m_currentTypeFly; }

private:
    // One call of ResourceFlight: what its item routines share.
    struct Flight {
        CollectTypeFly typeFly = CollectTypeFly::UiToUi;
        int64_t startAnimCount = 0;
        int64_t animCount = 0;  // items not yet arrived (aborted ones stay counted: they never arrive)
        ProgressCallback onAnimProgress;
    };

    void MoveToTarget(Engine::GameObject* from, Engine::GameObject* to, const CollectConfig* config,
                      const std::optional<CollectItem::NewInfo>& newInfo);
    Engine::Task<> MoveItem(CollectItem* item, std::shared_ptr<Flight> flight, Engine::CancellationToken itemGone,
                            Engine::CancellationToken poolGone, Engine::CancellationToken ct);
    void ReturnItem(CollectItem& item, const Flight& flight);

    PoolCollectElements* m_pool = nullptr;
    int m_animCount = 0;
    int64_t m_startAnimCount = 0;
    int64_t m_objCount = 0;
    ProgressCallback m_onAnimProgress;
    CollectTypeFly m_currentTypeFly = CollectTypeFly::UiToUi;
    std::shared_ptr<Flight> m_flight;  // the flight being set up
};

}  // namespace Corvane::Core::Effects
