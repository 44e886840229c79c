#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

#include <uthash.h>

#include <cstdint>
#include <string>

namespace engine {

class __Array;
class __String;

// One dictionary entry, owned by its dictionary; the object is retained.
class DictElement {
public:
    // The string key (empty for integer keys).
    const char* getStrKey() const { return _strKey.c_str(); }
    // The integer key (0 for string keys).
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

private:
    friend class __Dictionary;

    DictElement(const std::string& key, Ref* object) : _strKey(key), _intKey(0), _object(object) {}
    DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

    // The whole key is kept, however long, so that it is found by the text it was set with.
    std::string _strKey;
    intptr_t _intKey;
    Ref* _object;

public:
    UT_hash_handle hh;
};

// Reference-counted hash dictionary of retained objects, keyed either by
// byte strings or by integers (one kind per dictionary, fixed by the first
// setObject). Iteration follows insertion order; replacing a key's object
// moves the key to the end.
class __Dictionary : public Ref, public Clonable {
public:
    enum DictType { kDictUnknown = 0, kDictStr = 1, kDictInt = 2 };

    // New autoreleased empty dictionary.
    static __Dictionary* create();

    __Dictionary();
    ~__Dictionary() override;

    __Dictionary(const __Dictionary&) = delete;
    __Dictionary& operator=(const __Dictionary&) = delete;

    unsigned int count() const;

    // Stores the object under the key, retaining it. Ignored for a null object
    // or on a dictionary already keyed by integers.
    void setObject(Ref* object, const std::string& key);
    // Same with an integer key; ignored on a dictionary keyed by strings.
    void setObject(Ref* object, intptr_t key);

    // The stored object, or null.
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    // The stored object when it is a __String, else a new autoreleased empty __String.
    const __String* valueForKey(const std::string& key) const;

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Releases every object and empties the dictionary; the key kind stays.
    void removeAllObjects();

    // Null when empty; else a new autoreleased array of the keys in iteration
    // order, as __String or __Integer objects.
    __Array* allKeys() const;

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    // New autoreleased dictionary with the clones of the clonable objects under the same keys.
    __Dictionary* clone() const override;

private:
    DictElement* findElement(const std::string& key) const;
    DictElement* findElement(intptr_t key) const;
    void appendElement(DictElement* element);
    void removeElement(DictElement* element);

    DictElement* _elements;
    DictType _dictType;
};

} // namespace engine
