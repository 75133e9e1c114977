#pragma once

#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/tween/TweenCore.h"

namespace Engine::detail {

// A timeline of tweens and callbacks. Each item starts at a time; the loop lasts until the last one ends.
// Playing sweeps the timeline from the last position to the new one and puts every item it touches at
// its own time, in start order (reverse order when going backwards), so items that follow each other on
// one value hand it over cleanly.
class SequenceCore final : public TweenCore {
public:
    SequenceCore();
    ~SequenceCore() override;

    // Room among the spare item lists for `sequences` sequences' lists, so that a sequence dying in play
    // hands its list back without the heap. A tween manager makes it at set-up.
    static void ReserveSpares(size_t sequences);
    // Of the spares, how many wait with room for this many items from set-up on.
    static constexpr size_t RoomyLists = 4;
    static constexpr size_t RoomyItems = 16;

    double LoopDuration() const override { return _duration; }
    void Render(double t, bool playing) override;
    void Die(bool silent) override;

    // Places `tween` (already checked as free to nest) at `start`.
    void AddTween(double start, TweenCore& tween);
    void AddCallback(double time, InlineFunction<void()> callback);
    void Extend(double seconds) { _duration += seconds; }
    double End() const { return _duration; }
    double LastStart() const { return _lastStart; }
    // Items can be added only before the first update.
    bool IsLocked() const { return _started || _time > 0.0; }

private:
    struct Item {
        double start;
        TweenCore* tween;  // nullptr for a callback
        InlineFunction<void()> callback;
        double at = -1.0;  // the tween's time as last put, -1 before it was reached
    };
    void Insert(Item item);
    void Goto(double playTime, bool playing);
    // Moves through one loop from local time `from` to `to`. Callbacks fire when crossed; one sitting at
    // `from` fires only with `includeStart`.
    void Sweep(double from, double to, bool includeStart, bool playing);
    void Put(Item& item, double localTime, bool playing, bool forwards);
    // Every reached tween back to its start, latest first (a Restart loop begins).
    void Rewind();
    double Local(int64_t loop, double within) const { return Backwards(loop) ? _duration - within : within; }

    // By start, then by insertion. Taken from the lists of sequences gone, and given back, so that a warm
    // game builds sequences without touching the heap.
    std::vector<Item> _items;
    double _duration = 0.0;
    double _lastStart = 0.0;
    double _position = 0.0;  // seconds played since the delay, all loops
};

}  // namespace Engine::detail
