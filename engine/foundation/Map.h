#pragma once

#include "engine/foundation/Ref.h"

#include <sys/types.h>

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// A standard hash map from a key to an object pointer that holds one reference
// per entry: retained when stored, released when the entry goes or the map
// dies. V is a pointer to a class derived from Ref. Null values are not stored.
// Iteration follows the hash map's own order.
template <class K, class V> class Map {
    static_assert(std::is_pointer<V>::value, "Map holds pointers to reference-counted objects");

    using Storage = std::unordered_map<K, V>;

public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() = default;

    explicit Map(ssize_t capacity) { reserve(capacity); }

    Map(const Map& other) : _data(other._data) { retainAll(); }

    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    ~Map() {
        // Checked here rather than on the class, so that a class can hold a
        // Map of pointers to its own still incomplete type.
        static_assert(std::is_convertible<V, Ref*>::value, "Map holds pointers to reference-counted objects");
        releaseAll();
    }

    Map& operator=(const Map& other) {
        if (this != &other) {
            // Retain the incoming values first: they may be the ones released below.
            Storage incoming(other._data);
            for (auto& entry : incoming) {
                entry.second->retain();
            }
            _data.swap(incoming);
            for (auto& entry : incoming) {
                entry.second->release();
            }
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Storage leaving;
            leaving.swap(_data);
            _data.swap(other._data);
            for (auto& entry : leaving) {
                entry.second->release();
            }
        }
        return *this;
    }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void reserve(ssize_t n) {
        if (n > 0) {
            _data.reserve(static_cast<size_t>(n));
        }
    }

    // All keys, in iteration order.
    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }

    // Every key under which object is stored, in iteration order.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }

    // The value under key, or null.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }

    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Iterators give raw access for reading; they do not touch counts.
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    // Stores object under key, replacing (and releasing) any entry there.
    // A null object changes nothing. Storing the object already under the key
    // keeps it alive throughout.
    void insert(const K& key, V object) {
        if (!object) {
            return;
        }
        object->retain();
        erase(key);
        _data.emplace(key, object);
    }

    // Removes and releases the entry under key; returns how many went (0 or 1).
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        V object = it->second;
        _data.erase(it);
        object->release();
        return 1;
    }

    // Removes the entry at position (which must point into this map), releasing
    // it; returns the iterator to the entry that followed.
    iterator erase(const_iterator position) {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }

    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) {
            erase(key);
        }
    }

    // Releases every value and empties the map.
    void clear() {
        Storage leaving;
        leaving.swap(_data);
        for (auto& entry : leaving) {
            entry.second->release();
        }
    }

private:
    void retainAll() {
        for (auto& entry : _data) {
            entry.second->retain();
        }
    }

    void releaseAll() {
        for (auto& entry : _data) {
            entry.second->release();
        }
    }

    Storage _data;
};

} // namespace engine
