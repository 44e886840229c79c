/*
 * Keeps retained objects in a uthash table whose entries also form a linked list in insertion
 * order, used for listing keys, cloning and clearing. The first accepted setObject fixes the key
 * kind in _dictType, and lookups, insertions and copies branch on it. Entries enter through
 * appendElement, which retains the object, and leave through removeElement, which releases it, so
 * each entry accounts for one reference.
 */
#include "engine/foundation/__Dictionary.h"

#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"

namespace engine {

__Dictionary* __Dictionary::create() {
    __Dictionary* dict = new __Dictionary();
    dict->autorelease();
    return dict;
}

// uthash needs the head pointer to be null before the first insertion.
__Dictionary::__Dictionary() : _elements(nullptr), _dictType(kDictUnknown) {}

__Dictionary::~__Dictionary() {
    removeAllObjects();
}

unsigned int __Dictionary::count() const {
    return _elements ? HASH_COUNT(_elements) : 0;
}

DictElement* __Dictionary::findElement(const std::string& key) const {
    DictElement* found = nullptr;
    // uthash compares key length and raw bytes, so without this test an 8-byte string could match
    // a 64-bit integer key.
    if (_dictType == kDictStr) {
        HASH_FIND(hh, _elements, key.data(), static_cast<unsigned>(key.size()), found);
    }
    return found;
}

DictElement* __Dictionary::findElement(intptr_t key) const {
    DictElement* found = nullptr;
    if (_dictType == kDictInt) {
        HASH_FIND(hh, _elements, &key, sizeof(key), found);
    }
    return found;
}

void __Dictionary::appendElement(DictElement* element) {
    element->_object->retain();
    if (_dictType == kDictStr) {
        // The table keeps a pointer to the key bytes, not a copy, so _strKey must stay unchanged
        // while the element is linked.
        HASH_ADD_KEYPTR(hh, _elements, element->_strKey.data(),
                        static_cast<unsigned>(element->_strKey.size()), element);
    } else {
        HASH_ADD(hh, _elements, _intKey, sizeof(element->_intKey), element);
    }
}

// The entry is unlinked and deleted before the release, so a destructor that uses this dictionary
// no longer finds it. The object pointer has to be copied out before the delete.
void __Dictionary::removeElement(DictElement* element) {
    HASH_DEL(_elements, element);
    Ref* object = element->_object;
    delete element;
    object->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    // Tested before the kind is fixed, so a null object leaves a new dictionary open to either
    // kind.
    if (object == nullptr) {
        return;
    }
    if (_dictType == kDictUnknown) {
        _dictType = kDictStr;
    }
    if (_dictType != kDictStr) {
        return;
    }
    DictElement* element = findElement(key);
    if (element == nullptr) {
        appendElement(new DictElement(key, object));
        return;
    }
    Ref* old = element->_object;
    // Setting the same object again keeps the key's place; a different one moves it, so A, B, C
    // becomes A, C, B after replacing B's object.
    if (old == object) {
        return;
    }
    // Keep the old object alive until the new entry is in place: it may own the key text or the new object.
    old->retain();
    removeElement(element);
    appendElement(new DictElement(key, object));
    old->release();
}

void __Dictionary::setObject(Ref* object, intptr_t key) {
    if (object == nullptr) {
        return;
    }
    if (_dictType == kDictUnknown) {
        _dictType = kDictInt;
    }
    if (_dictType != kDictInt) {
        return;
    }
    DictElement* element = findElement(key);
    if (element == nullptr) {
        appendElement(new DictElement(key, object));
        return;
    }
    Ref* old = element->_object;
    if (old == object) {
        return;
    }
    // The new object may be held only by the old one, which must therefore outlive the retain in
    // appendElement.
    old->retain();
    removeElement(element);
    appendElement(new DictElement(key, object));
    old->release();
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    DictElement* element = findElement(key);
    return element ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
    DictElement* element = findElement(key);
    return element ? element->_object : nullptr;
}

const __String* __Dictionary::valueForKey(const std::string& key) const {
    // For a missing key the cast of null gives null, so it ends in the empty string just like an
    // object of another class.
    if (const __String* text = dynamic_cast<const __String*>(objectForKey(key))) {
        return text;
    }
    return __String::create("");
}

void __Dictionary::removeObjectForKey(const std::string& key) {
    // The key is not read after the lookup, so it may refer to text owned by the entry being
    // removed.
    if (DictElement* element = findElement(key)) {
        removeElement(element);
    }
}

void __Dictionary::removeObjectForKey(intptr_t key) {
    if (DictElement* element = findElement(key)) {
        removeElement(element);
    }
}

void __Dictionary::removeAllObjects() {
    // One element at a time from the head, so that a destructor run by a
    // release meets a consistent table.
    while (_elements) {
        removeElement(_elements);
    }
}

__Array* __Dictionary::allKeys() const {
    const unsigned int total = count();
    if (total == 0) {
        return nullptr;
    }
    __Array* keys = __Array::createWithCapacity(total);
    for (DictElement* element = _elements; element; element = static_cast<DictElement*>(element->hh.next)) {
        Ref* key = nullptr;
        if (_dictType == kDictStr) {
            key = new __String(element->_strKey);
        } else {
            key = new __Integer(static_cast<int>(element->_intKey));
        }
        keys->addObject(key);
        // Drops the reference that came with new; the array's own retain keeps the key alive.
        key->release();
    }
    return keys;
}

__Dictionary* __Dictionary::clone() const {
    // The result takes its key kind from the first copy stored; if nothing can be cloned it stays
    // empty and open to either kind.
    __Dictionary* result = create();
    for (DictElement* element = _elements; element; element = static_cast<DictElement*>(element->hh.next)) {
        const Clonable* clonable = dynamic_cast<const Clonable*>(element->_object);
        if (!clonable) {
            continue;
        }
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (!copy) {
            continue;
        }
        if (_dictType == kDictStr) {
            result->setObject(copy, element->_strKey);
        } else {
            result->setObject(copy, element->_intKey);
        }
    }
    return result;
}

} // namespace engine
