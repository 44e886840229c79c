#pragma once

namespace engine {

class Ref;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;
class __Set;

// Visitor over the boxed values and containers: each acceptVisitor calls the
// visit of its own kind with itself. The per-kind visits default to visitObject.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;

    virtual void visitObject(const Ref* p) = 0;
    virtual void visitNull() = 0;

    virtual void visit(const __Integer* p);
    virtual void visit(const __Float* p);
    virtual void visit(const __Double* p);
    virtual void visit(const __String* p);
    virtual void visit(const __Array* p);
    virtual void visit(const __Dictionary* p);
    virtual void visit(const __Set* p);
};

} // namespace engine
