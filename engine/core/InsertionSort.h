#pragma once

#include <algorithm>
#include <iterator>

namespace Engine {

// A stable sort that allocates nothing (std::stable_sort asks for a buffer on every call), for the
// short lists sorted every frame: cameras, passes, agents. Quadratic: keep it to lists of a few hundred.
template <class It, class Less>
void InsertionSort(It first, It last, Less less) {
    for (It i = first; i != last; ++i) {
        // After equal elements: their order is kept.
        std::rotate(std::upper_bound(first, i, *i, less), i, std::next(i));
    }
}

}  // namespace Engine
