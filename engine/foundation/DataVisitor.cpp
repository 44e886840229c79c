/*
 * Routes the visit of each boxed number, string and container kind to visitObject, so a visitor
 * has to implement the pure virtual visitObject and visitNull and overrides only those typed
 * visits whose kind it treats differently.
 */
#include "engine/foundation/DataVisitor.h"

#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Double.h"
#include "engine/foundation/__Float.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"

namespace engine {

void DataVisitor::visit(const __Integer* p) {
    visitObject(p);
}
void DataVisitor::visit(const __Float* p) {
    visitObject(p);
}
void DataVisitor::visit(const __Double* p) {
    visitObject(p);
}
void DataVisitor::visit(const __String* p) {
    visitObject(p);
}
void DataVisitor::visit(const __Array* p) {
    visitObject(p);
}
void DataVisitor::visit(const __Dictionary* p) {
    visitObject(p);
}
void DataVisitor::visit(const __Set* p) {
    visitObject(p);
}

} // namespace engine
