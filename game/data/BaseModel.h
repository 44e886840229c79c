#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__Set.h"

#include <new>

// A retained object held by a model: setting retains the new object and
// releases the old one (setting the held object changes nothing); the holder
// releases what it holds when it goes.
template <class T> class Retained {
public:
    Retained() = default;
    ~Retained() {
        if (_object) _object->release();
    }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

    T* get() const { return _object; }
    void set(T* object) {
        if (object == _object) return;
        if (object) object->retain();
        if (_object) _object->release();
        _object = object;
    }

private:
    T* _object = nullptr;
};

// A retained property with a virtual getter (no retain) and setter.
#define MODEL_PROPERTY(Type, Name)                                                                           \
public:                                                                                                      \
    virtual Type* get##Name() const { return _##Name.get(); }                                                \
    virtual void set##Name(Type* value) { _##Name.set(value); }                                              \
                                                                                                             \
private:                                                                                                     \
    Retained<Type> _##Name;

// The base of every row model: a reference-counted object with an entity id.
class BaseModel : public engine::Ref {
public:
    ~BaseModel() override = default;

    virtual engine::__Integer* getEntityId() const { return _entityId.get(); }
    virtual void setEntityId(engine::__Integer* entityId) { _entityId.set(entityId); }
    virtual bool init() { return true; }

protected:
    BaseModel() = default;

    // Allocates without throwing, runs init and autoreleases; null on failure.
    template <class Model> static Model* createModel() {
        Model* model = new (std::nothrow) Model();
        if (!model) return nullptr;
        if (!model->init()) {
            delete model;
            return nullptr;
        }
        model->autorelease();
        return static_cast<Model*>(model);
    }

    // A link to another table's row, loaded through its facade on first use
    // and kept once found; nothing found is not kept, so the next call looks again.
    template <class Model, class Facade>
    static Model* loadLink(Retained<Model>& cache, engine::__Integer* id, Facade* facade) {
        if (cache.get()) return cache.get();
        if (!id || !facade) return nullptr;
        Model* found = facade->findByEntityId(id);
        cache.set(found);
        return found;
    }

    // The rows of a set of id texts, looked up through the facade on first
    // use and kept. Without ids the answer is a new empty set, not kept.
    template <class Facade>
    static engine::__Set* loadLinkedSet(Retained<engine::__Set>& cache, engine::__Set* ids, Facade* facade) {
        if (cache.get()) return cache.get();
        if (!ids || !facade) return engine::__Set::create();
        engine::__Set* found = facade->findByEntityIdStrings(ids);
        cache.set(found);
        return found;
    }

private:
    Retained<engine::__Integer> _entityId;
};
