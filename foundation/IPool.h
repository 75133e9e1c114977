#pragma once

namespace Tools {

// A source of reusable items. Get hands out an item that the pool keeps track of; Return makes it
// available again. Who owns the items depends on the pool; callers never delete what they get.
template <typename T>
class IPool {
public:
    virtual ~IPool() = default;

    virtual T* Get() = 0;
    virtual void Return(T* item) = 0;
};

}  // namespace Tools
