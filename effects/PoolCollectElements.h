#pragma once

#include <functional>
#include <string>
#include <vector>

#include "effects/CollectItem.h"
#include "engine/core/Cancellation.h"
#include "engine/scene/Component.h"

namespace Engine {
class Instantiator;
class Transform;
}  // namespace Engine

namespace Corvane::Core::Effects {

// The pools of collect items, one per item kind. Idle items are inactive under their record's parent;
// items handed out are listed until they come back.
class PoolCollectElements : public Engine::Component {
public:
    // Makes one fresh item under the given parent (a template copy, or an item built in code).
    using ItemMaker = std::function<CollectItem&(Engine::Transform& parent)>;

    // One kind's pool.
    class PoolCollectProtoInfo {
    public:
        const ItemMaker& ProtoElement() const { return m_protoElement; }
        void SetProtoElement(ItemMaker proto) { m_protoElement = std::move(proto); }
        // Where idle items live (null: under the pool's own object).
        Engine::Transform* Parent() const { return m_parent; }
        void SetParent(Engine::Transform* parent) { m_parent = parent; }
        int MaxCount() const { return m_maxCount; }
        void SetMaxCount(int count) { m_maxCount = count; }
        int StartCount() const { return m_startCount; }
        void SetStartCount(int count) { m_startCount = count; }
        // Every item made, in the order they were made.
        const std::vector<CollectItem*>& PoolObj() const { return m_poolObj; }
        // The items handed out and not yet returned.
        const std::vector<CollectItem*>& OutPool() const { return m_outPool; }

    private:
        friend class PoolCollectElements;
        ItemMaker m_protoElement;
        Engine::Transform* m_parent = nullptr;
        int m_maxCount = 30;
        int m_startCount = 30;
        std::vector<CollectItem*> m_poolObj;
        std::vector<CollectItem*> m_outPool;
    };

    PoolCollectProtoInfo& ProtoUiInfo() { return m_protoUiInfo; }
    PoolCollectProtoInfo& ProtoWorldInfo() { return m_protoWorldInfo; }
    PoolCollectProtoInfo& Info(CollectTypeItem typeItem) {
        return typeItem == CollectTypeItem::Ui ? m_protoUiInfo : m_protoWorldInfo;
    }

    // A prototype that copies `templateName` (whose top object carries a CollectItem) with injection.
    // The instantiator is kept by reference. A template without a CollectItem throws Engine::TemplateError.
    static ItemMaker FromTemplate(const Engine::Instantiator& instantiator, std::string templateName);

    // Makes the start items of the UI kind, then of the world kind; a kind without prototype is skipped.
    // Done on injection; a pool set up in code calls it itself.
    void CreateStartElements();
    // The first idle item; at the cap, the first item even while it flies; else a new one (null when
    // the kind has no prototype). Re-parented under `newParent` when given, keeping its scene position.
    CollectItem* GetObjFromPool(CollectTypeItem typeItem, Engine::Transform* newParent);
    // Deactivates the item and puts it back under its record's parent, keeping its local values.
    void ReturnToPool(CollectItem& cI, CollectTypeItem typeItem);

    void Inject(Engine::Container& container) override;

private:
    CollectItem* CreateElement(PoolCollectProtoInfo& info);
    Engine::Transform& ParentOf(PoolCollectProtoInfo& info);
    // Drops an item that went (with an object it flew under, say) from both lists.
    static void Forget(PoolCollectProtoInfo& info, CollectItem* item);

    PoolCollectProtoInfo m_protoUiInfo;
    PoolCollectProtoInfo m_protoWorldInfo;
    std::vector<Engine::CancellationTokenRegistration> m_watches;  // one per item made
};

}  // namespace Corvane::Core::Effects
