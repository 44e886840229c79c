/*
 * Creates objects by class name through a table of creation functions. Constructing a named
 * TypeInfo stores a copy of it in the single factory, and createObject later looks that copy up
 * and calls it. Registration therefore has to come before the look-up that needs it.
 */
#include "engine/foundation/ObjectFactory.h"

namespace engine {

namespace {
// Null before any static initialiser runs, so registrations may arrive in any order across source
// files.
ObjectFactory* s_objectFactory = nullptr;
}

ObjectFactory::TypeInfo::TypeInfo() : _fun(nullptr) {}

ObjectFactory::TypeInfo::TypeInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TypeInfo::TypeInfo(const TypeInfo& other)
    : _class(other._class), _fun(other._fun), _func(other._func) {}

ObjectFactory::TypeInfo& ObjectFactory::TypeInfo::operator=(const TypeInfo& other) {
    if (this != &other) {
        _class = other._class;
        _fun = other._fun;
        _func = other._func;
    }
    return *this;
}

ObjectFactory::TypeInfo::~TypeInfo() {
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

ObjectFactory::ObjectFactory() {
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() {
    _typeMap.clear();
}

ObjectFactory* ObjectFactory::getInstance() {
    if (s_objectFactory == nullptr) {
        s_objectFactory = new ObjectFactory();
    }
    return s_objectFactory;
}

void ObjectFactory::destroyInstance() {
    // Static registration objects do not run again, so their types are missing from the next
    // factory.
    delete s_objectFactory;
    s_objectFactory = nullptr;
}

void ObjectFactory::registerType(const TypeInfo& t) {
    auto found = _typeMap.find(t._class);
    if (found == _typeMap.end()) {
        _typeMap.emplace(t._class, t);
    } else if (!found->second._fun && !found->second._func) {
        // Only an empty entry left by an earlier look-up of an unknown name.
        found->second = t;
    }
}

Ref* ObjectFactory::createObject(const std::string& name) {
    // An unknown name leaves an empty entry behind, which a later registration fills.
    TypeInfo t = _typeMap[name];
    // Works on a copy, so the creation function may itself register types or destroy the factory.
    if (t._fun) {
        return t._fun();
    }
    if (t._func) {
        return t._func();
    }
    return nullptr;
}

} // namespace engine
