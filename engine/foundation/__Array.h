#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

#include <sys/types.h>

namespace engine {

// Returned by eng_array_get_index_of_object when the object is not found.
constexpr ssize_t ENG_INVALID_INDEX = -1;

// Plain growable array of retained object pointers, allocated with malloc.
// Slots 0 .. num-1 hold the objects in order; the capacity only ever doubles.
// A null pointer may be stored; it is neither retained nor released.
struct _engArray {
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

// New array with the given capacity (0 or less becomes 7), slots zeroed.
_engArray* eng_array_new(ssize_t capacity);
// Releases every object, frees the array and sets the caller's pointer to null. Null: nothing.
void eng_array_free(_engArray*& arr);
void eng_array_double_capacity(_engArray* arr);
// Doubles the capacity until it holds num + extra.
void eng_array_ensure_extra_capacity(_engArray* arr, ssize_t extra);
// Retains and appends; the caller has made room.
void eng_array_append_object(_engArray* arr, Ref* object);
void eng_array_append_object_with_resize(_engArray* arr, Ref* object);
// Appends (and retains) every object of plus; the caller has made room.
void eng_array_append_array(_engArray* arr, _engArray* plus);
void eng_array_append_array_with_resize(_engArray* arr, _engArray* plus);
// First index holding the object, or ENG_INVALID_INDEX.
ssize_t eng_array_get_index_of_object(_engArray* arr, Ref* object);
bool eng_array_contains_object(_engArray* arr, Ref* object);
// Removes the slot (later slots move down one), releasing its object when asked.
// An index outside [0, num) changes nothing.
void eng_array_remove_object_at_index(_engArray* arr, ssize_t index, bool releaseObj);
// Removes the first occurrence of the object, if any.
void eng_array_remove_object(_engArray* arr, Ref* object, bool releaseObj);
// Removes (and releases) the first occurrence of each object of minus, in order.
void eng_array_remove_array(_engArray* arr, _engArray* minus);
// Releases the objects from the last to the first; the capacity stays.
void eng_array_remove_all_objects(_engArray* arr);

// Plain growable array of untyped pointer-sized values that are neither
// retained nor released. It always keeps at least one free slot.
struct _engCArray {
    ssize_t num;
    ssize_t max;
    void** arr;
};

// New array with the given capacity (0 or less becomes 7); slots not cleared.
_engCArray* eng_c_array_new(ssize_t capacity);
// Frees the array; the caller's pointer is left as it is. Null: nothing.
void eng_c_array_free(_engCArray* arr);
// Inserts at index (0 .. num), moving later values up one. Other indices change nothing.
void eng_c_array_insert_value_at_index(_engCArray* arr, void* value, ssize_t index);
// Removes the value at index (0 .. num-1), moving later values down one. Other indices change nothing.
void eng_c_array_remove_value_at_index(_engCArray* arr, ssize_t index);

// Reference-counted array of retained objects over an _engArray.
class __Array : public Ref, public Clonable {
public:
    // New autoreleased array with capacity 7.
    static __Array* create();
    // New autoreleased array holding first and the following arguments up to
    // a null one; null when first is null.
    static __Array* create(Ref* first, ...);
    // New autoreleased array with the given capacity (0 or less becomes 7).
    static __Array* createWithCapacity(ssize_t capacity);

    explicit __Array(ssize_t capacity = 7);
    ~__Array() override;

    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;

    ssize_t count() const { return data->num; }
    // The object in the slot, or null for an index outside [0, count).
    Ref* getObjectAtIndex(ssize_t index) const {
        return index >= 0 && index < data->num ? data->arr[index] : nullptr;
    }
    bool containsObject(Ref* object) const { return eng_array_contains_object(data, object); }

    // Appends and retains, doubling the capacity when full.
    void addObject(Ref* object);
    void addObjectsFromArray(__Array* other);

    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObj = true);
    void removeLastObject(bool releaseObj = true);
    void removeObjectsInArray(__Array* other);
    void removeAllObjects();

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    // New autoreleased array of the clones of the clonable objects, in order,
    // up to the first null slot; objects that cannot be cloned are skipped.
    __Array* clone() const override;

    _engArray* data;
};

} // namespace engine
