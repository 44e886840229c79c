#pragma once

#include "engine/foundation/Ref.h"

#include <sys/types.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// A standard vector of object pointers that holds one reference per slot:
// retained on entry, released when the slot goes or the vector dies.
// T is a pointer to a class derived from Ref. Null pointers are not stored.
template <class T> class Vector {
    static_assert(std::is_pointer<T>::value, "Vector holds pointers to reference-counted objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;

    explicit Vector(ssize_t capacity) { reserve(capacity); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }

    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    ~Vector() {
        // Checked here rather than on the class, so that a class can hold a
        // Vector of pointers to its own still incomplete type.
        static_assert(std::is_convertible<T, Ref*>::value,
                      "Vector holds pointers to reference-counted objects");
        releaseAll();
    }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Retain the incoming elements first: they may be the ones released below.
            std::vector<T> incoming(other._data);
            for (T object : incoming) {
                object->retain();
            }
            _data.swap(incoming);
            for (T object : incoming) {
                object->release();
            }
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> leaving;
            leaving.swap(_data);
            _data.swap(other._data);
            for (T object : leaving) {
                object->release();
            }
        }
        return *this;
    }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    void reserve(ssize_t n) {
        if (n > 0) {
            _data.reserve(static_cast<size_t>(n));
        }
    }

    // The element at index, or null for an index outside [0, size).
    T at(ssize_t index) const {
        return index >= 0 && index < size() ? _data[static_cast<size_t>(index)] : nullptr;
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    bool contains(T object) const { return std::find(_data.begin(), _data.end(), object) != _data.end(); }
    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }

    // Iterators give raw access for reading and reordering; they do not touch counts.
    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Appends and retains; null is ignored.
    void pushBack(T object) {
        if (object) {
            _data.push_back(object);
            object->retain();
        }
    }

    // Inserts and retains at index (clamped to [0, size]); null is ignored.
    void insert(ssize_t index, T object) {
        if (!object) {
            return;
        }
        const ssize_t at = std::max<ssize_t>(0, std::min(index, size()));
        _data.insert(_data.begin() + at, object);
        object->retain();
    }

    // Removes and releases the last element; nothing on an empty vector.
    void popBack() {
        if (!_data.empty()) {
            T last = _data.back();
            _data.pop_back();
            last->release();
        }
    }

    // Removes the element at index, releasing it, and closes the gap. Returns
    // the iterator to the element that followed it; an index outside
    // [0, size) changes nothing and returns end().
    iterator erase(ssize_t index) {
        if (index < 0 || index >= size()) {
            return _data.end();
        }
        auto it = _data.begin() + index;
        T object = *it;
        it = _data.erase(it);
        object->release();
        return it;
    }

    // Iterator form of erase at an index; `position` must point into this vector.
    iterator erase(iterator position) { return erase(static_cast<ssize_t>(position - _data.begin())); }

    // Stores object at index in place of the element there, which is released
    // after the new one is retained. An index outside [0, size) or a null
    // object changes nothing.
    void replace(ssize_t index, T object) {
        if (!object || index < 0 || index >= size()) {
            return;
        }
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }

    // Removes the first occurrence (or every one, with removeAll), releasing
    // once per removed slot.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            auto tail = std::remove(_data.begin(), _data.end(), object);
            const auto removed = _data.end() - tail;
            _data.erase(tail, _data.end());
            for (auto i = removed; i > 0; --i) {
                object->release();
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }

    // Releases every element in order and empties the vector; the capacity stays.
    void clear() {
        std::vector<T> leaving;
        leaving.reserve(_data.capacity());
        leaving.swap(_data);
        for (T object : leaving) {
            object->release();
        }
    }

private:
    void retainAll() {
        for (T object : _data) {
            object->retain();
        }
    }

    void releaseAll() {
        for (T object : _data) {
            object->release();
        }
    }

    std::vector<T> _data;
};

} // namespace engine
