/*
 * Keeps track of which blobs of a level are painted and picks the places dudes are sent to.
 * SetWaypoints has to run first in a level: it fills the full list, the colour pairs and
 * cumulative weights that share its indices, and puts every waypoint among the not visited.
 * Painting and clearing then move waypoints between the not-visited and visited lists, and an
 * event fires when the last one is visited. The getters look a colour up in these lists or draw
 * from the weights.
 */
#include "game/dudes/WaypointManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Random.h"
#include "foundation/Utils.h"
#include "game/dudes/IWaypointGizmos.h"

// The weight table must come out the same on every device: no fused multiply-adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace CoreMechanic::Dudes {

namespace {

constexpr int None = -1;

// The index of the first waypoint whose colour matches `color` within the game's tolerance, or None.
int FindFirst(const std::vector<Waypoint>& waypoints, const Engine::Color& color) {
    // Order matters: if several colours are within tolerance, the earliest in the list wins.
    for (size_t i = 0; i < waypoints.size(); ++i) {
        if (Tools::Utils::Compare(waypoints[i].Color, color)) {
            return static_cast<int>(i);
        }
    }
    return None;
}

// Strict: only (0, 0, 0, 0) itself, give or take rounding, means "no colour".
bool IsClear(const Engine::Color& color) {
    const float squared = color.r * color.r + color.g * color.g + color.b * color.b + color.a * color.a;
    // The bound is on the squared length, so the length must stay below 0.00001. Opaque black has
    // alpha 1, gives 1 and is not clear.
    return squared < 1e-10f;
}

}  // namespace

WaypointManager::WaypointManager(const Configs::DudesConfig& dudesConfig) : _dudesConfig(dudesConfig) {}

// Each pair holds a blob's mask colour and the colour last painted on it, so a visited blob
// painted in the wrong colour is not counted.
int WaypointManager::CorrectWaypointCount() const {
    return static_cast<int>(std::count_if(_colors.begin(), _colors.end(), [](const auto& entry) {
        return Tools::Utils::Compare(entry.first, entry.second);
    }));
}

// Clearing or assigning a vector keeps its capacity, so SetWaypoints can refill these lists
// without allocating while a level has no more waypoints than reserved here.
void WaypointManager::Reserve(std::size_t waypoints) {
    _defaultWaypoints.reserve(waypoints);
    _waypointPercents.reserve(waypoints);
    _colors.reserve(waypoints);
    _visitedWaypoints.reserve(waypoints);
    _notVisitedWaypoints.reserve(waypoints);
    _spheres.reserve(waypoints);
}

void WaypointManager::SetWaypoints(const std::vector<Waypoint>& positions) {
    // Checked before any list changes, so a throw leaves the previous waypoints intact. Colours
    // must differ because they are the key for every lookup.
    for (size_t i = 0; i < positions.size(); ++i) {
        for (size_t j = i + 1; j < positions.size(); ++j) {
            if (positions[i].Color == positions[j].Color) {
                throw std::invalid_argument("WaypointManager::SetWaypoints: waypoints " + std::to_string(i) +
                                            " and " + std::to_string(j) + " have the same colour");
            }
        }
    }

    // Copied into the lists' own room, which stays from level to level.
    _defaultWaypoints.assign(positions.begin(), positions.end());
    _notVisitedWaypoints.assign(_defaultWaypoints.begin(), _defaultWaypoints.end());

    if (IWaypointGizmos* gizmos = IWaypointGizmos::Instance()) {
        _spheres.clear();
        for (const Waypoint& waypoint : _defaultWaypoints) {
            _spheres.emplace_back(waypoint.Center, waypoint.Radius);
        }
        gizmos->SetGizmos(_spheres);
    }

    _visitedWaypoints.clear();

    // Rebuilt in the order of _defaultWaypoints, because painting and clearing use an index found
    // there to reach the pair here.
    _colors.clear();
    for (const Waypoint& waypoint : _defaultWaypoints) {
        _colors.emplace_back(waypoint.Color, Engine::Color::Clear());
    }

    // Every waypoint starts with the same share.
    _waypointPercents.clear();
    const int count = WaypointsCount();
    if (count > 0) {
        const float share = 1.0f / static_cast<float>(count);
        // Stored as running upper bounds, not single shares: four waypoints give 0.25, 0.5, 0.75
        // and 1.
        for (int i = 1; i <= count; ++i) {
            _waypointPercents.push_back(share * static_cast<float>(i));
        }
    }
}

void WaypointManager::SetWaypointVisited(const Engine::Color& blobColor, const Engine::Color& paintedColor) {
    const int index = FindFirst(_defaultWaypoints, blobColor);
    if (index == None) {
        return;
    }
    // Written before the visited check, so a repaint still updates the colour that
    // CorrectWaypointCount compares.
    _colors[index].second = paintedColor;

    // Repainting a visited blob only changes its colour.
    if (FindFirst(_visitedWaypoints, blobColor) != None) {
        return;
    }
    const Waypoint waypoint = _defaultWaypoints[index];
    _visitedWaypoints.push_back(waypoint);
    if (const auto it = std::find(_notVisitedWaypoints.begin(), _notVisitedWaypoints.end(), waypoint);
        it != _notVisitedWaypoints.end()) {
        _notVisitedWaypoints.erase(it);
    }

    // Reached only when a waypoint has just become visited, so repaints do not fire the event
    // again; clearing a blob and painting it anew does. The lists are already up to date when the
    // handlers run.
    if (static_cast<int>(_visitedWaypoints.size()) == WaypointsCount()) {
        _allWaypointsVisited.Invoke();
    }
}

void WaypointManager::ClearWaypoint(const Engine::Color& color) {
    const int index = FindFirst(_defaultWaypoints, color);
    if (index == None) {
        return;
    }
    // Reset even if the blob was not visited; only a visited one has to change lists below.
    _colors[index].second = Engine::Color::Clear();

    if (FindFirst(_visitedWaypoints, color) == None) {
        return;
    }
    const Waypoint waypoint = _defaultWaypoints[index];
    // Goes to the end, so after a clear the not-visited order can differ from the level's order,
    // and with it the successor that GetNotVisitedWaypoint gives.
    _notVisitedWaypoints.push_back(waypoint);
    if (const auto it = std::find(_visitedWaypoints.begin(), _visitedWaypoints.end(), waypoint);
        it != _visitedWaypoints.end()) {
        _visitedWaypoints.erase(it);
    }
}

// A colour that matches no waypoint still gets a place, through a weighted draw that also adjusts
// the weights.
Waypoint WaypointManager::GetWaypoint(const Engine::Color& color) {
    const int index = FindFirst(_defaultWaypoints, color);
    return index != None ? _defaultWaypoints[index] : GetRandomWaypoint();
}

Waypoint WaypointManager::GetRandomWaypoint() {
    // Drawn on every call, so that the number of draws does not depend on the table.
    const Waypoint fallback = Tools::Utils::GetRandom(_defaultWaypoints);
    const float r = Engine::Random::Value();
    for (size_t i = 0; i < _waypointPercents.size(); ++i) {
        // The first bound not below r wins: with bounds 0.25, 0.5, 0.75 and 1, an r of 0.6 picks
        // index 2. The bounds must therefore stay in ascending order.
        if (r <= _waypointPercents[i]) {
            SetWaypointUndesirable(static_cast<int>(i));
            return _defaultWaypoints[i];
        }
    }
    // Only an empty level, or a last bound that rounding left just below r.
    return fallback;
}

Waypoint WaypointManager::GetRandomWaypoint(const Engine::Color& color) {
    const float r = Engine::Random::Value();
    // With a chance of 0.3, an r of 0.2 returns the dude's own colour and leaves the weights
    // alone, while 0.5 goes on to a fresh weighted draw. An unknown colour goes on too.
    if (r <= _dudesConfig.SameColorWaypointChance()) {
        if (const int index = FindFirst(_defaultWaypoints, color); index != None) {
            return _defaultWaypoints[index];
        }
    }
    return GetRandomWaypoint();
}

Waypoint WaypointManager::GetNotVisitedWaypoint() {
    return _notVisitedWaypoints.empty() ? GetRandomWaypoint() : Tools::Utils::GetRandom(_notVisitedWaypoints);
}

Waypoint WaypointManager::GetNotVisitedWaypoint(const Engine::Color& color) {
    // Once everything is visited, the walk continues through the full list in level order.
    if (_notVisitedWaypoints.empty()) {
        return GetNextWaypoint(color);
    }
    if (IsClear(color)) {
        return _notVisitedWaypoints.front();
    }
    const int index = FindFirst(_notVisitedWaypoints, color);
    if (index == None) {
        return _notVisitedWaypoints.front();
    }
    // The successor, wrapping at the end: with three left, index 2 gives (2 + 1) % 3 = 0. If the
    // colour's own waypoint is the only one left, it is returned itself.
    return _notVisitedWaypoints[(index + 1) % _notVisitedWaypoints.size()];
}

Waypoint WaypointManager::GetNextWaypoint(const Engine::Color& color) {
    // A level without waypoints has no successor to give.
    if (_defaultWaypoints.empty()) {
        return {};
    }
    if (IsClear(color)) {
        return _defaultWaypoints.front();
    }
    const int index = FindFirst(_defaultWaypoints, color);
    if (index == None) {
        return _defaultWaypoints.front();
    }
    return _defaultWaypoints[(index + 1) % _defaultWaypoints.size()];
}

// Here k indexes the weights and the waypoints alike. Changes to the table last until the next
// SetWaypoints, which restores equal shares.
void WaypointManager::SetWaypointUndesirable(int k) {
    Tools::Utils::MakeUndesirable(_waypointPercents, k, _dudesConfig.WaypointPercentModifier());
}

}  // namespace CoreMechanic::Dudes
