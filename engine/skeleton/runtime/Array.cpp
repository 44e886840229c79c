/*
 * Growable arrays of unsigned shorts and floats behind plain functions, each a thin wrapper that
 * picks the item type for one shared set of templates. Setting a size grows the block through
 * ensureCapacity when needed. Growing may move the block, so item pointers taken earlier must be
 * fetched again afterwards.
 */
#include "engine/skeleton/runtime/Array.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Returns null when either allocation fails, leaving nothing behind. Item cannot be deduced from
// the arguments, so callers name it.
template <class Array, class Item> Array* createArray(int capacity) {
    auto* array = new (std::nothrow) Array();
    if (!array) {
        return nullptr;
    }
    // At least one item is allocated, since calloc may return null for zero bytes and that would
    // look like a failure.
    const int room = capacity > 0 ? capacity : 1;
    array->items = static_cast<Item*>(std::calloc(static_cast<size_t>(room), sizeof(Item)));
    if (!array->items) {
        delete array;
        return nullptr;
    }
    array->capacity = room;
    return array;
}

template <class Array, class Item> bool ensureCapacity(Array* array, int capacity) {
    if (!array || capacity < 0) {
        return false;
    }
    if (capacity <= array->capacity) {
        return true;
    }
    auto* items = static_cast<Item*>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Item)));
    // A failed realloc leaves the old block in place, so the array is still usable with its former
    // capacity.
    if (!items) {
        return false;
    }
    // realloc leaves the added part uninitialised; zeroing it matches what calloc gives a new
    // array.
    std::memset(items + array->capacity, 0, static_cast<size_t>(capacity - array->capacity) * sizeof(Item));
    array->items = items;
    array->capacity = capacity;
    return true;
}

template <class Array, class Item> bool setSize(Array* array, int size) {
    if (!array || size < 0) {
        return false;
    }
    if (size > array->capacity) {
        // Room to spare, so that a size raised step by step does not move the block each time.
        const long wanted = static_cast<long>(size) + size / 2;
        // Going to size 11 with a capacity of 10 asks for 11 + 5 = 16 items. On failure the size
        // stays as it was.
        if (!ensureCapacity<Array, Item>(array, wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted))) {
            return false;
        }
    }
    // Items are not cleared here: after shrinking and growing again within the capacity, the old
    // values reappear.
    array->size = size;
    return true;
}

template <class Array> void dispose(Array* array) {
    if (array) {
        // The items come from calloc or realloc and the array from new, so each needs its own way
        // of freeing.
        std::free(array->items);
        delete array;
    }
}

} // namespace

skShortArray* skShortArray_create(int capacity) {
    return createArray<skShortArray, unsigned short>(capacity);
}

bool skShortArray_ensureCapacity(skShortArray* array, int capacity) {
    return ensureCapacity<skShortArray, unsigned short>(array, capacity);
}

bool skShortArray_setSize(skShortArray* array, int size) {
    return setSize<skShortArray, unsigned short>(array, size);
}

void skShortArray_dispose(skShortArray* array) {
    dispose(array);
}

skFloatArray* skFloatArray_create(int capacity) {
    return createArray<skFloatArray, float>(capacity);
}

bool skFloatArray_ensureCapacity(skFloatArray* array, int capacity) {
    return ensureCapacity<skFloatArray, float>(array, capacity);
}

bool skFloatArray_setSize(skFloatArray* array, int size) {
    return setSize<skFloatArray, float>(array, size);
}

void skFloatArray_dispose(skFloatArray* array) {
    dispose(array);
}
