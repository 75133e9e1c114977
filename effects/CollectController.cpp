#include "effects/CollectController.h"

#include "effects/PoolCollectElements.h"
#include "engine/core/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "foundation/ExecuteAnyway.h"

namespace Corvane::Core::Effects {

namespace {
CollectTypeItem KindOf(CollectTypeFly typeFly) {
    return typeFly == CollectTypeFly::UiToUi ? CollectTypeItem::Ui : CollectTypeItem::World;
}
}  // namespace

void CollectController::Construct(PoolCollectElements& pool) { m_pool = &pool; }

void CollectController::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &CollectController::Construct);
}

void CollectController::ResourceFlight(CollectTypeFly typeFly, Engine::GameObject* from, Engine::GameObject* to,
                                       int64_t itemCount, const CollectConfig* collectConfig,
                                       const CollectItem::NewInfo* newInfo, ProgressCallback onAnimProgress) {
    m_onAnimProgress = std::move(onAnimProgress);
    m_objCount = itemCount;
    m_currentTypeFly = typeFly;
    std::optional<CollectItem::NewInfo> look;
    if (newInfo != nullptr) {
        look = *newInfo;
    }
    // Each flight keeps its own kind, count and callback, so an earlier flight still in the air goes on
    // reporting its own share (and returning its items to their own pool) when a new one starts.
    m_flight = std::make_shared<Flight>();
    m_flight->typeFly = typeFly;
    m_flight->onAnimProgress = m_onAnimProgress;
    MoveToTarget(from, to, collectConfig, look);
    m_flight.reset();
}

void CollectController::MoveToTarget(Engine::GameObject* from, Engine::GameObject* to, const CollectConfig* config,
                                     const std::optional<CollectItem::NewInfo>& newInfo) {
    m_startAnimCount = m_objCount;
    if (m_objCount <= 0) {
        return;
    }
    if (m_pool == nullptr) {
        Engine::Log::Warning("collect flight: the controller has no item pool");
        return;
    }
    const Engine::CancellationToken ct = gameObject().GetCancellationTokenOnDestroy();
    const Engine::CancellationToken poolGone = m_pool->gameObject().GetCancellationTokenOnDestroy();
    // Every item is set up before any routine can report: none of them arrives within this call.
    std::vector<CollectItem*> items;
    items.reserve(static_cast<size_t>(m_objCount));
    for (int64_t i = 0; i < m_objCount; ++i) {
        CollectItem* item = nullptr;
        switch (m_flight->typeFly) {
            case CollectTypeFly::WorldToUi: {
                Engine::Camera* camera = Engine::Camera::main();
                item = m_pool->GetObjFromPool(CollectTypeItem::World, camera != nullptr ? &camera->transform() : nullptr);
                break;
            }
            case CollectTypeFly::UiToUi: item = m_pool->GetObjFromPool(CollectTypeItem::Ui, nullptr); break;
            case CollectTypeFly::WorldToWorld: item = m_pool->GetObjFromPool(CollectTypeItem::World, nullptr); break;
        }
        if (item == nullptr) {
            Engine::Log::Warning("collect flight: the pool has no prototype for these items");
            break;
        }
        item->IsPlaying = true;
        item->SetInfo(m_flight->typeFly, from, to, config, newInfo);
        items.push_back(item);
    }
    // The share counts the items that really flew off.
    m_flight->startAnimCount = static_cast<int64_t>(items.size());
    m_flight->animCount = m_flight->startAnimCount;
    for (CollectItem* item : items) {
        ++m_animCount;
        MoveItem(item, m_flight, item->DestroyedToken(), poolGone, ct).Forget();
    }
}

void CollectController::ReturnItem(CollectItem& item, const Flight& flight) {
    item.IsPlaying = false;
    m_pool->ReturnToPool(item, KindOf(flight.typeFly));
}

Engine::Task<> CollectController::MoveItem(CollectItem* item, std::shared_ptr<Flight> flight,
                                           Engine::CancellationToken itemGone, Engine::CancellationToken poolGone,
                                           Engine::CancellationToken ct) {
    PoolCollectElements* pool = m_pool;
    auto lost = [&] {
        return itemGone.IsCancellationRequested() || poolGone.IsCancellationRequested() ||
               item->gameObject().IsDestroyed() || pool->gameObject().IsDestroyed();
    };
    // On any way out but the two below (this controller went, or the frame is torn down) the item goes
    // back, so that it is not left marked as flying; only objects whose tokens still stand are touched.
    Tools::ExecuteAnyway cleanUp([this, item, pool, kind = KindOf(flight->typeFly), itemGone, poolGone, ct] {
        if (!itemGone.IsCancellationRequested() && !poolGone.IsCancellationRequested()) {
            item->IsPlaying = false;
            pool->ReturnToPool(*item, kind);
        }
        if (!ct.IsCancellationRequested()) {
            --m_animCount;
        }
    });
    auto abort = [&] {
        cleanUp.Cancel();
        if (!lost()) {
            ReturnItem(*item, *flight);
        }
        --m_animCount;
        if (flight->onAnimProgress) {
            flight->onAnimProgress(0.0f);
        }
    };

    co_await Engine::Delay(item->DelayStartTime(), ct);
    if (lost()) {
        abort();
        co_return;
    }
    item->SetState(0.0f);
    item->gameObject().SetActive(true);
    float elapsed = 0.0f;
    while (elapsed < item->DelayTime()) {
        if (lost() || item->ObjectDestroyed()) {
            abort();
            co_return;
        }
        item->SetState(elapsed / item->DelayTime());
        elapsed += Engine::Time::deltaTime();
        co_await Engine::NextFrame(ct);
    }
    if (lost() || item->ObjectDestroyed()) {
        abort();
        co_return;
    }
    cleanUp.Cancel();
    item->SetState(1.0f);
    ReturnItem(*item, *flight);
    --m_animCount;
    --flight->animCount;
    if (flight->onAnimProgress) {
        // In floating point: 4 of 5 still out is 0.2, not a whole-number 1 - 0.
        flight->onAnimProgress(static_cast<float>(
            1.0 - static_cast<double>(flight->animCount) / static_cast<double>(flight->startAnimCount)));
    }
    co_await Engine::NextFrame(ct);
}

}  // namespace Corvane::Core::Effects
