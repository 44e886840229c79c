#pragma once

// Growable arrays of plain numbers with their storage in view: `items` points
// at `capacity` slots of which the first `size` are in use. Growing may move
// the storage; callers that keep pointers into it must patch them.

struct skShortArray {
    unsigned short* items = nullptr;
    int size = 0;
    int capacity = 0;
};

struct skFloatArray {
    float* items = nullptr;
    int size = 0;
    int capacity = 0;
};

// An empty array with room for `capacity` items (at least 1). Null when the
// memory cannot be had.
skShortArray* skShortArray_create(int capacity);
// Raises the capacity to at least `capacity`; the items and size are kept.
// False (array unchanged) when the memory cannot be had.
bool skShortArray_ensureCapacity(skShortArray* array, int capacity);
// Sets the size, growing the capacity as needed (new items are zero).
bool skShortArray_setSize(skShortArray* array, int size);
void skShortArray_dispose(skShortArray* array);

skFloatArray* skFloatArray_create(int capacity);
bool skFloatArray_ensureCapacity(skFloatArray* array, int capacity);
bool skFloatArray_setSize(skFloatArray* array, int size);
void skFloatArray_dispose(skFloatArray* array);
