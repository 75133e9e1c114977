/*
 * Fixes at construction which task giver, spawn behaviour and bomb flag go with each behaviour
 * value, then answers lookups with a copy of the row, whose pointers still lead to the shared
 * objects.
 */
#include "game/dudes/BehaviourProvider.h"

namespace CoreMechanic::Dudes::Behaviours {

BehaviourProvider::BehaviourProvider(ISpawnBehaviour& defaultSpawn, ISpawnBehaviour& tutorialSpawn,
                                     ITaskGiver& defaultTasks, ITaskGiver& warpWaveTasks, ITaskGiver& patrolTasks)
    : _behaviours{
          {BehaviourOverrides::Default, {&defaultTasks, &defaultSpawn, true}},
          {BehaviourOverrides::TutorialWarpAndWave, {&warpWaveTasks, &tutorialSpawn, false}},
          {BehaviourOverrides::TutorialPatrol, {&patrolTasks, &tutorialSpawn, false}},
          {BehaviourOverrides::Patrol, {&patrolTasks, &defaultSpawn, true}},
          {BehaviourOverrides::DefaultNoBombs, {&defaultTasks, &defaultSpawn, false}},
      } {}

Behaviour BehaviourProvider::operator[](BehaviourOverrides behaviour) const {
    const auto it = _behaviours.find(behaviour);
    // at() throws when its key is absent, so the Default row must stay in the table.
    return it != _behaviours.end() ? it->second : _behaviours.at(BehaviourOverrides::Default);
}

}  // namespace CoreMechanic::Dudes::Behaviours
