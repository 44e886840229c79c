/*
 * Implements two malloc-based growable arrays as free functions, one that retains the objects it
 * stores and one that keeps untyped pointers, and a reference-counted class that forwards to the
 * first. The plain append functions write without a bounds check, so room must be made first; the
 * _with_resize forms do both in that order. Object removal lowers the count before any release, so
 * code run by a release sees a consistent array. Failing to grow aborts, while the _new functions
 * return null.
 */
#include "engine/foundation/__Array.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

constexpr ssize_t kDefaultCapacity = 7;

// The capacity must start above zero because growth doubles it: 0 * 2 stays 0, and
// eng_array_ensure_extra_capacity would loop forever.
ssize_t usableCapacity(ssize_t capacity) {
    return capacity > 0 ? capacity : kDefaultCapacity;
}

} // namespace

// ---- _engArray ----

_engArray* eng_array_new(ssize_t capacity) {
    capacity = usableCapacity(capacity);
    _engArray* arr = static_cast<_engArray*>(std::malloc(sizeof(_engArray)));
    if (arr == nullptr) {
        return nullptr;
    }
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (arr->arr == nullptr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

// Objects are released while the slots and the struct still exist, since a release may run code
// that looks at this array. Nulling the caller's pointer makes a second call with the same
// variable do nothing.
void eng_array_free(_engArray*& arr) {
    if (arr == nullptr) {
        return;
    }
    eng_array_remove_all_objects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void eng_array_double_capacity(_engArray* arr) {
    ssize_t newMax = arr->max * 2;
    // Slots added by realloc are not zeroed, unlike those of eng_array_new, so only indices below
    // num may be read.
    Ref** slots = static_cast<Ref**>(std::realloc(arr->arr, static_cast<size_t>(newMax) * sizeof(Ref*)));
    if (slots == nullptr) {
        std::abort(); // out of memory: nothing sensible is left to do
    }
    arr->arr = slots;
    arr->max = newMax;
}

void eng_array_ensure_extra_capacity(_engArray* arr, ssize_t extra) {
    // With max 7, num 7 and extra 10 the loop needs 17 slots and goes 7, 14, 28.
    while (arr->max < arr->num + extra) {
        eng_array_double_capacity(arr);
    }
}

void eng_array_append_object(_engArray* arr, Ref* object) {
    if (object) {
        object->retain();
    }
    arr->arr[arr->num] = object;
    arr->num++;
}

void eng_array_append_object_with_resize(_engArray* arr, Ref* object) {
    eng_array_ensure_extra_capacity(arr, 1);
    eng_array_append_object(arr, object);
}

void eng_array_append_array(_engArray* arr, _engArray* plus) {
    // Appending an array to itself reads the original count only.
    const ssize_t count = plus->num;
    for (ssize_t i = 0; i < count; ++i) {
        eng_array_append_object(arr, plus->arr[i]);
    }
}

void eng_array_append_array_with_resize(_engArray* arr, _engArray* plus) {
    eng_array_ensure_extra_capacity(arr, plus->num);
    eng_array_append_array(arr, plus);
}

ssize_t eng_array_get_index_of_object(_engArray* arr, Ref* object) {
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return ENG_INVALID_INDEX;
}

bool eng_array_contains_object(_engArray* arr, Ref* object) {
    return eng_array_get_index_of_object(arr, object) != ENG_INVALID_INDEX;
}

void eng_array_remove_object_at_index(_engArray* arr, ssize_t index, bool releaseObj) {
    if (index < 0 || index >= arr->num) {
        return;
    }
    Ref* object = arr->arr[index];
    arr->num--;
    // num is already lowered: removing index 1 of 5 gives num 4 and remaining 3, so slots 2 to 4
    // move to 1 to 3. The ranges overlap, hence memmove.
    const ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], static_cast<size_t>(remaining) * sizeof(Ref*));
    }
    // Released after the slot is gone, so a destructor that walks this array
    // never meets the dying object.
    if (releaseObj && object) {
        object->release();
    }
}

void eng_array_remove_object(_engArray* arr, Ref* object, bool releaseObj) {
    ssize_t index = eng_array_get_index_of_object(arr, object);
    if (index != ENG_INVALID_INDEX) {
        eng_array_remove_object_at_index(arr, index, releaseObj);
    }
}

void eng_array_remove_array(_engArray* arr, _engArray* minus) {
    // Without this case the loop below would shrink the list it walks: for A, B it would remove A
    // at i = 0, then stop with num 1 and leave B.
    if (arr == minus) {
        eng_array_remove_all_objects(arr);
        return;
    }
    for (ssize_t i = 0; i < minus->num; ++i) {
        eng_array_remove_object(arr, minus->arr[i], true);
    }
}

void eng_array_remove_all_objects(_engArray* arr) {
    while (arr->num > 0) {
        // num drops before the release and is read again on each pass, so a destructor that looks
        // at the array or changes it does not meet the slot being released.
        arr->num--;
        Ref* object = arr->arr[arr->num];
        if (object) {
            object->release();
        }
    }
}

// ---- _engCArray ----

_engCArray* eng_c_array_new(ssize_t capacity) {
    capacity = usableCapacity(capacity);
    _engCArray* arr = static_cast<_engCArray*>(std::malloc(sizeof(_engCArray)));
    if (arr == nullptr) {
        return nullptr;
    }
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (arr->arr == nullptr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

void eng_c_array_free(_engCArray* arr) {
    if (arr == nullptr) {
        return;
    }
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
}

void eng_c_array_insert_value_at_index(_engCArray* arr, void* value, ssize_t index) {
    if (index < 0 || index > arr->num) {
        return;
    }
    // Grows one step early to keep a slot free: with max 7 the seventh insert finds num 6, and 6 +
    // 1 >= 7 doubles max to 14.
    if (arr->num + 1 >= arr->max) {
        ssize_t newMax = arr->max * 2;
        void** slots =
            static_cast<void**>(std::realloc(arr->arr, static_cast<size_t>(newMax) * sizeof(void*)));
        if (slots == nullptr) {
            std::abort(); // out of memory
        }
        arr->arr = slots;
        arr->max = newMax;
    }
    const ssize_t moving = arr->num - index;
    if (moving > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], static_cast<size_t>(moving) * sizeof(void*));
    }
    arr->num++;
    arr->arr[index] = value;
}

void eng_c_array_remove_value_at_index(_engCArray* arr, ssize_t index) {
    if (index < 0 || index >= arr->num) {
        return;
    }
    arr->num--;
    for (ssize_t i = index; i < arr->num; ++i) {
        arr->arr[i] = arr->arr[i + 1];
    }
}

// ---- __Array ----

__Array::__Array(ssize_t capacity) : data(eng_array_new(capacity)) {
    // The other methods use data without a null test, so construction must not finish without it.
    if (data == nullptr) {
        std::abort(); // out of memory
    }
}

__Array::~__Array() {
    eng_array_free(data);
}

__Array* __Array::create() {
    return createWithCapacity(kDefaultCapacity);
}

__Array* __Array::createWithCapacity(ssize_t capacity) {
    __Array* array = new __Array(capacity);
    array->autorelease();
    return array;
}

__Array* __Array::create(Ref* first, ...) {
    if (first == nullptr) {
        return nullptr;
    }
    __Array* array = create();
    array->addObject(first);
    va_list args;
    va_start(args, first);
    // A null pointer must end the argument list, as nothing else stops this loop. Variadic
    // arguments are not converted to Ref*, so the caller has to pass that type.
    for (Ref* object = va_arg(args, Ref*); object != nullptr; object = va_arg(args, Ref*)) {
        array->addObject(object);
    }
    va_end(args);
    return array;
}

void __Array::addObject(Ref* object) {
    eng_array_append_object_with_resize(data, object);
}

void __Array::addObjectsFromArray(__Array* other) {
    if (other) {
        eng_array_append_array_with_resize(data, other->data);
    }
}

void __Array::removeObject(Ref* object, bool releaseObj) {
    eng_array_remove_object(data, object, releaseObj);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObj) {
    eng_array_remove_object_at_index(data, index, releaseObj);
}

void __Array::removeLastObject(bool releaseObj) {
    if (data->num > 0) {
        eng_array_remove_object_at_index(data, data->num - 1, releaseObj);
    }
}

void __Array::removeObjectsInArray(__Array* other) {
    if (other) {
        eng_array_remove_array(data, other->data);
    }
}

void __Array::removeAllObjects() {
    eng_array_remove_all_objects(data);
}

__Array* __Array::clone() const {
    // An empty array asks for one slot, because 0 would be turned into 7.
    __Array* result = createWithCapacity(data->num > 0 ? data->num : 1);
    for (ssize_t i = 0; i < data->num; ++i) {
        Ref* object = data->arr[i];
        if (object == nullptr) {
            break;
        }
        if (const Clonable* clonable = dynamic_cast<const Clonable*>(object)) {
            // The cast gives null when the copy is null or not a Ref; it is then skipped, so the
            // result can be shorter than the source.
            Ref* copy = dynamic_cast<Ref*>(clonable->clone());
            if (copy) {
                result->addObject(copy);
            }
        }
    }
    return result;
}

} // namespace engine
