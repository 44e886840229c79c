#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine {

class Ref;

// Maps class names to creation functions so that data files can name the
// classes to instantiate. Classes register from static initialisers.
class ObjectFactory {
public:
    typedef Ref* (*Instance)();
    typedef std::function<Ref*()> InstanceFunc;

    struct TypeInfo {
        TypeInfo();
        // Fills the name and creation function, then registers a copy of itself
        // with the factory. Meant for static registration objects.
        TypeInfo(const std::string& type, Instance ins);
        TypeInfo(const TypeInfo& other);
        TypeInfo& operator=(const TypeInfo& other);
        ~TypeInfo();

        std::string _class;
        Instance _fun;
        InstanceFunc _func;
    };

    // The singleton, created on first use (also from static initialisers).
    static ObjectFactory* getInstance();
    // Deletes the singleton with its registrations; a later getInstance starts empty.
    static void destroyInstance();

    // Registers under t._class unless a creation function is already registered
    // under that name: the first registration stays.
    void registerType(const TypeInfo& t);

    // Calls the creation function registered under the name; null when there is none.
    Ref* createObject(const std::string& name);

    virtual ~ObjectFactory();

private:
    ObjectFactory();

    std::unordered_map<std::string, TypeInfo> _typeMap;
};

} // namespace engine
