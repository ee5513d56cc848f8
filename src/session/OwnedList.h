// Owning lists of heap objects, cleared from the last element to the first.
#pragma once

#include <memory>
#include <vector>

template <class T>
using OwnedList = std::vector<std::unique_ptr<T>>;

// Deletes every element, last to first, and leaves the list empty (its storage stays).
template <class T>
void clearOwned(OwnedList<T>& list) {
    while (!list.empty()) list.pop_back();
}
