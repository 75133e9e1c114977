/*
 * Lends out reusable collect items from two separate pools, one for the UI kind and one for the
 * world kind. Each record lists the items made and, apart from that, the items handed out. A
 * request picks an item by its IsPlaying flag and hands it over without activating it;
 * ReturnToPool deactivates it and brings it home. A callback on an item's destruction takes it off
 * both lists.
 */
#include "effects/PoolCollectElements.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Instantiator.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"

namespace Corvane::Core::Effects {

PoolCollectElements::ItemMaker PoolCollectElements::FromTemplate(const Engine::Instantiator& instantiator,
                                                                 std::string templateName) {
    return [&instantiator, name = std::move(templateName)](Engine::Transform& parent) -> CollectItem& {
        Engine::GameObject& copy = instantiator.Instantiate(name, &parent);
        auto* item = copy.GetComponent<CollectItem>();
        if (item == nullptr) {
            // The copy already hangs in the scene under the parent, so it is destroyed before the
            // throw rather than left behind as a stray.
            copy.scene().Destroy(copy);
            throw Engine::TemplateError(instantiator.library().FileOf(name).string() +
                                        ": the top object has no collect item");
        }
        return *item;
    };
}

void PoolCollectElements::Inject(Engine::Container&) { CreateStartElements(); }

Engine::Transform& PoolCollectElements::ParentOf(PoolCollectProtoInfo& info) {
    return info.m_parent != nullptr ? *info.m_parent : transform();
}

void PoolCollectElements::Forget(PoolCollectProtoInfo& info, CollectItem* item) {
    std::erase(info.m_poolObj, item);
    std::erase(info.m_outPool, item);
}

CollectItem* PoolCollectElements::CreateElement(PoolCollectProtoInfo& info) {
    if (!info.m_protoElement) {
        return nullptr;
    }
    CollectItem& item = info.m_protoElement(ParentOf(info));
    // A maker written in code may ignore the parent it was given, so the item is moved under it
    // here.
    if (item.transform().parent() != &ParentOf(info)) {
        item.transform().SetParent(&ParentOf(info), false);
    }
    info.m_poolObj.push_back(&item);
    item.gameObject().SetActive(false);
    // An item may go with an object it flew under: the pool must not keep a dangling pointer to it.
    CollectItem* raw = &item;
    // The record is a member of this component, and m_watches is declared after both records, so
    // the registrations are destroyed before the records they point to.
    PoolCollectProtoInfo* record = &info;
    m_watches.push_back(item.DestroyedToken().Register([record, raw] { Forget(*record, raw); }));
    return &item;
}

void PoolCollectElements::CreateStartElements() {
    for (PoolCollectProtoInfo* info : {&m_protoUiInfo, &m_protoWorldInfo}) {
        if (!info->m_protoElement) {
            continue;
        }
        // The start count is not limited by the maximum: a start of 40 with a maximum of 30 makes
        // 40 items.
        for (int i = 0; i < info->m_startCount; ++i) {
            CreateElement(*info);
        }
    }
}

CollectItem* PoolCollectElements::GetObjFromPool(CollectTypeItem typeItem, Engine::Transform* newParent) {
    PoolCollectProtoInfo& info = Info(typeItem);
    CollectItem* item = nullptr;
    for (CollectItem* candidate : info.m_poolObj) {
        if (!candidate->IsPlaying) {
            item = candidate;
            break;
        }
    }
    // The check for an empty list guards front() when the maximum is zero: the first request then
    // still makes one item, and later requests share it.
    if (item == nullptr && !info.m_poolObj.empty() && static_cast<int>(info.m_poolObj.size()) >= info.m_maxCount) {
        item = info.m_poolObj.front();  // taken over while it still flies
    }
    if (item == nullptr) {
        item = CreateElement(info);
        if (item == nullptr) {
            return nullptr;
        }
    }
    if (newParent != nullptr) {
        item->transform().SetParent(newParent, true);
    }
    // An item taken over in flight is already listed; the search keeps it from being listed twice.
    if (std::find(info.m_outPool.begin(), info.m_outPool.end(), item) == info.m_outPool.end()) {
        info.m_outPool.push_back(item);
    }
    return item;
}

// The kind must be the one the item was requested with, since it selects both the home parent and
// the list the item is removed from.
void PoolCollectElements::ReturnToPool(CollectItem& cI, CollectTypeItem typeItem) {
    PoolCollectProtoInfo& info = Info(typeItem);
    cI.gameObject().SetActive(false);
    Engine::Transform& parent = ParentOf(info);
    if (cI.transform().parent() != &parent) {
        cI.transform().SetParent(&parent, false);
    }
    std::erase(info.m_outPool, &cI);
}

}  // namespace Corvane::Core::Effects
