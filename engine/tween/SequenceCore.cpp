#include "engine/tween/SequenceCore.h"

#include <algorithm>
#include <utility>

namespace Engine::detail {

namespace {
// Main thread only, like the tweens. Made once and never destroyed: sequences may die at exit.
template <class List>
std::vector<List>& SpareItemLists() {
    static auto* lists = new std::vector<List>();
    return *lists;
}
// Sequences that found no spare list: each may bring one more list to the spares when it dies.
size_t g_listsMade = 0;

// A full list takes over the spare with the least room beyond its size, if any, before the heap is asked;
// its own list, if it has room made, goes to the spares in its place.
template <class List>
void TakeRoomierSpare(List& items) {
    auto& spares = SpareItemLists<List>();
    auto fit = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->capacity() > items.size() && (fit == spares.end() || it->capacity() < fit->capacity())) {
            fit = it;
        }
    }
    if (fit == spares.end()) {
        return;
    }
    List roomier = std::move(*fit);
    for (auto& item : items) {
        roomier.push_back(std::move(item));
    }
    items.clear();
    if (items.capacity() > 0) {
        *fit = std::move(items);
    } else {
        *fit = std::move(spares.back());
        spares.pop_back();
    }
    items = std::move(roomier);
}
}  // namespace

void SequenceCore::ReserveSpares(size_t sequences) {
    auto& spares = SpareItemLists<std::vector<Item>>();
    // A few lists with room for a long timeline (a panel's staggered slide-out), so that the first such
    // sequence, made whenever the panel first opens, grows into one of them.
    size_t roomy = 0;
    for (const auto& list : spares) {
        roomy += list.capacity() >= RoomyItems ? 1 : 0;
    }
    const size_t adding = roomy < RoomyLists ? RoomyLists - roomy : 0;
    spares.reserve(std::max({spares.capacity(), sequences, g_listsMade + adding}));
    for (size_t i = 0; i < adding; ++i) {
        std::vector<Item> list;
        list.reserve(RoomyItems);
        ++g_listsMade;
        // At the bottom: a new sequence takes the last spare, so these wait for the ones that outgrow theirs.
        spares.insert(spares.begin(), std::move(list));
    }
}

SequenceCore::SequenceCore() {
    auto& spares = SpareItemLists<std::vector<Item>>();
    if (!spares.empty()) {
        _items = std::move(spares.back());
        spares.pop_back();
    } else if (++g_listsMade > spares.capacity()) {
        spares.reserve(std::max<size_t>(16, 2 * spares.capacity()));
    }
}

SequenceCore::~SequenceCore() {
    _items.clear();
    if (_items.capacity() > 0) {
        try {
            SpareItemLists<std::vector<Item>>().push_back(std::move(_items));
        } catch (...) {  // out of memory: the list is simply let go
        }
    }
}

void SequenceCore::AddTween(double start, TweenCore& tween) {
    tween._parent = this;
    _lastStart = start;
    // The length is read once, here: a tween at 1 s with a 0.5 s delay and two 1 s loops moves the
    // end to 3.5 s.
    _duration = std::max(_duration, start + tween.FullDuration());
    Insert({start, &tween, {}});
}

void SequenceCore::AddCallback(double time, InlineFunction<void()> callback) {
    _duration = std::max(_duration, time);
    Insert({time, nullptr, std::move(callback)});
}

void SequenceCore::Insert(Item item) {
    if (_items.size() == _items.capacity()) {
        TakeRoomierSpare(_items);
    }
    const auto at = std::upper_bound(_items.begin(), _items.end(), item.start,
                                     [](double start, const Item& i) { return start < i.start; });
    _items.insert(at, std::move(item));
}

void SequenceCore::Die(bool silent) {
    if (IsDead()) {
        return;
    }
    for (Item& item : _items) {
        if (item.tween != nullptr) {
            item.tween->Die(silent);
        }
    }
    TweenCore::Die(silent);
}

void SequenceCore::Render(double t, bool playing) {
    _time = t;
    const double play = t - _delay;
    if (play < -TimeTolerance) {
        if (_started) {
            Goto(0.0, playing);
        }
        return;
    }
    Goto(std::max(play, 0.0), playing);
    if (playing && !IsDead() && _onUpdate) {
        _onUpdate();
    }
}

void SequenceCore::Goto(double playTime, bool playing) {
    const bool fresh = !_started;
    // Set before any callback can run: it locks the sequence against new items, so the item
    // references in Sweep stay valid.
    _started = true;
    const LoopPoint from = fresh ? LoopPoint{0, 0.0} : Locate(_position);
    const LoopPoint to = Locate(playTime);
    const bool forwards = fresh || playTime >= _position;
    _position = playTime;
    const bool restarts = _loopType != LoopType::Yoyo;
    if (forwards) {
        // With three 2 s restarting loops, a step from 1.5 to 4.5 sweeps 1.5 to 2, rewinds, sweeps
        // 0 to 2, rewinds, then sweeps 0 to 0.5.
        for (int64_t loop = from.loop; loop <= to.loop && !IsDead(); ++loop) {
            const bool first = loop == from.loop;
            if (!first && restarts) {
                Rewind();
            }
            const double a = first ? from.within : 0.0;
            const double b = loop == to.loop ? to.within : _duration;
            // A yoyo turn does not include its start, since a callback there fired on arrival.
            Sweep(Local(loop, a), Local(loop, b), first ? fresh : restarts, playing);
        }
        return;
    }
    for (int64_t loop = from.loop; loop >= to.loop && !IsDead(); --loop) {
        const bool first = loop == from.loop;
        if (!first && restarts) {
            // Back into the previous loop of a restarting timeline: everything stood at its end there.
            Sweep(0.0, _duration, false, false);
        }
        const double a = first ? from.within : _duration;
        const double b = loop == to.loop ? to.within : 0.0;
        Sweep(Local(loop, a), Local(loop, b), false, playing);
    }
}

void SequenceCore::Sweep(double from, double to, bool includeStart, bool playing) {
    if (from <= to) {
        for (size_t i = 0; i < _items.size() && !IsDead(); ++i) {
            Item& item = _items[i];
            if (item.start > to + TimeTolerance) {
                break;
            }
            if (item.tween != nullptr) {
                Put(item, to - item.start, playing, true);
            } else if (playing && (item.start > from + TimeTolerance ||
                                   (includeStart && item.start >= from - TimeTolerance))) {
                item.callback();
            }
        }
        return;
    }
    for (size_t i = _items.size(); i-- > 0 && !IsDead();) {
        Item& item = _items[i];
        if (item.start > from + TimeTolerance) {
            continue;
        }
        if (item.tween != nullptr) {
            Put(item, to - item.start, playing, false);
        } else if (playing && item.start < from - TimeTolerance && item.start >= to - TimeTolerance) {
            item.callback();
        }
    }
}

void SequenceCore::Put(Item& item, double localTime, bool playing, bool forwards) {
    TweenCore& tween = *item.tween;
    if (tween.LinkBroken()) {
        return;  // its owner is gone: never touch it again
    }
    const double full = tween.FullDuration();
    double t = std::clamp(localTime, 0.0, full);
    const bool reachesEnd = forwards && t >= full - TimeTolerance && item.at < full - TimeTolerance;
    if (t >= full - TimeTolerance) {
        t = full;
    }
    // A tween that has not moved is left alone, so a finished one does not overwrite its follower
    // on the same value.
    if (t == item.at) {
        return;
    }
    item.at = t;
    tween.Render(t, playing);
    // A nested tween completes without dying, because a later loop or a backward move may render
    // it again.
    if (playing && reachesEnd && !IsDead() && tween._onComplete) {
        tween._onComplete();
    }
}

void SequenceCore::Rewind() {
    // Unreached tweens hold -1 and are passed over; the reverse order leaves a shared value at the
    // start of its earliest tween.
    for (size_t i = _items.size(); i-- > 0;) {
        Item& item = _items[i];
        if (item.tween != nullptr && item.at > 0.0 && !item.tween->LinkBroken()) {
            item.at = 0.0;
            item.tween->Render(0.0, false);
        }
    }
}

}  // namespace Engine::detail
