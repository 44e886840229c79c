/*
 * Checks the reference-counted containers and boxed values: strings, numbers, arrays,
 * dictionaries, sets and the Vector template, together with the plain C-style arrays. Most objects
 * come from create() and are owned by the current autorelease pool, while those made with new
 * belong to the test until it releases them. Ownership is checked by reading reference counts and
 * by a helper class that counts its own destruction. The fixture clears the pool before and after
 * each test, which is when objects from create() lose the pool's reference.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Vector.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Double.h"
#include "engine/foundation/__Float.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Counts its own destruction; not clonable.
class Tracked : public Ref {
public:
    // The counter has to outlive the object. TearDown clears the pool after the test's locals are
    // gone, so an object given a local counter must die before the test body ends, as the tests
    // below arrange.
    explicit Tracked(int* deaths = nullptr) : _deaths(deaths) {}
    ~Tracked() override {
        if (_deaths) {
            ++*_deaths;
        }
    }

private:
    int* _deaths;
};

// Drops the pool's reference to each object in it. An object that nothing else retains is
// destroyed here.
void clearCurrentPool() {
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class Containers : public ::testing::Test {
protected:
    void SetUp() override { clearCurrentPool(); }
    void TearDown() override { clearCurrentPool(); }
};

// Accepts null, which allKeys() returns for an empty dictionary, and gives an empty list for it.
// The cast is valid only for string keys, since integer keys come back as __Integer.
std::vector<std::string> stringKeys(__Array* keys) {
    std::vector<std::string> out;
    for (ssize_t i = 0; keys && i < keys->count(); ++i) {
        out.push_back(static_cast<__String*>(keys->getObjectAtIndex(i))->getCString());
    }
    return out;
}

} // namespace

// ---- __String ----

TEST_F(Containers, StringFormatIsCutAtTheBufferLimit) {
    __String* s = __String::createWithFormat("%s-%d", "lives", 3);
    EXPECT_STREQ(s->getCString(), "lives-3");
    // This one reference is the pool's, so the test must not release it.
    EXPECT_EQ(s->getReferenceCount(), 1u);

    std::string big(150000, 'x');
    __String* cut = __String::createWithFormat("%s", big.c_str());
    // The 150000 characters come back as the first 102399, with no error to tell the caller that
    // text was lost.
    EXPECT_EQ(cut->length(), 102399u);
    EXPECT_EQ(cut->_string, big.substr(0, 102399));
}

TEST_F(Containers, StringIntValueReadsTheLeadingInteger) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading white space and a sign are accepted and reading stops at the first other character,
    // so "12abc" gives 12. Numbers too large for an int stick at its limits. The smallest is
    // written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  -7", -7},
        {"+15", 15},
        {"\t\n42", 42},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(__String(c.text).intValue(), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(Containers, StringEqualityNeedsSameClassAndBytes) {
    __String a("level"), b(std::string("level")), c("Level");
    std::string withNul("ab\0c", 4);
    // d holds four bytes with a zero in the middle. Read as a C string it would be "ab", the same
    // as e, so only a comparison by length and bytes tells them apart.
    __String d(withNul), e(std::string("ab"));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(d.isEqual(&e)) << "length counts, not the C string";
    EXPECT_FALSE(a.isEqual(__Integer::create(5)));
    EXPECT_FALSE(a.isEqual(nullptr));
    a.append("s");
    EXPECT_STREQ(a.getCString(), "levels");
    EXPECT_EQ(a.length(), 6u);
    // The cast picks the char pointer constructor; null gives an empty string.
    EXPECT_STREQ(__String(static_cast<const char*>(nullptr)).getCString(), "");
}

TEST_F(Containers, BoxesKeepTheirValueAndCloneAutoreleased) {
    __Integer* i = __Integer::create(-3);
    __Float* f = __Float::create(1.5f);
    __Double* d = __Double::create(2.25);
    __String* s = __String::create("name");
    EXPECT_EQ(i->clone()->getValue(), -3);
    EXPECT_EQ(f->clone()->getValue(), 1.5f);
    EXPECT_EQ(d->clone()->getValue(), 2.25);
    __String* copy = s->clone();
    EXPECT_NE(copy, s);
    EXPECT_TRUE(copy->isEqual(s));
    // The copy is owned by the pool alone, just like an object from create().
    EXPECT_EQ(copy->getReferenceCount(), 1u);
}

// ---- visitor ----

namespace {
// Writes down which overload was called. The general operations are recorded too, so a type that
// falls back to visitObject shows up as "object" in the list.
class KindRecorder : public DataVisitor {
public:
    void visitObject(const Ref*) override { kinds.push_back("object"); }
    void visitNull() override { kinds.push_back("null"); }
    void visit(const __Integer*) override { kinds.push_back("integer"); }
    void visit(const __Float*) override { kinds.push_back("float"); }
    void visit(const __Double*) override { kinds.push_back("double"); }
    void visit(const __String*) override { kinds.push_back("string"); }
    void visit(const __Array*) override { kinds.push_back("array"); }
    void visit(const __Dictionary*) override { kinds.push_back("dictionary"); }
    void visit(const __Set*) override { kinds.push_back("set"); }
    std::vector<std::string> kinds;
};
} // namespace

TEST_F(Containers, EachKindVisitsItsOwnOperation) {
    KindRecorder v;
    __Integer::create(1)->acceptVisitor(v);
    __Float::create(1)->acceptVisitor(v);
    __Double::create(1)->acceptVisitor(v);
    __String::create("")->acceptVisitor(v);
    __Array::create()->acceptVisitor(v);
    __Dictionary::create()->acceptVisitor(v);
    __Set::create()->acceptVisitor(v);
    EXPECT_EQ(v.kinds, (std::vector<std::string>{"integer", "float", "double", "string", "array",
                                                 "dictionary", "set"}));
}

// ---- __Array ----

TEST_F(Containers, ArrayCreateFromArgumentsRetainsEachOnce) {
    // A list that ends at once gives no array at all, unlike create() without arguments, so
    // callers must be ready for null.
    EXPECT_EQ(__Array::create(nullptr), nullptr);

    Tracked* a = new Tracked();
    Tracked* b = new Tracked();
    // The closing nullptr ends the variable argument list; without it the call would read past its
    // arguments.
    __Array* arr = __Array::create(a, b, nullptr);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->count(), 2);
    EXPECT_EQ(arr->getObjectAtIndex(0), a);
    EXPECT_EQ(arr->getObjectAtIndex(1), b);
    // One reference is the test's and one the array's. After the two releases below the array is
    // the only owner.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    a->release();
    b->release();
}

TEST_F(Containers, ArrayCapacityDoublesWhenFull) {
    __Array* arr = __Array::create();
    EXPECT_EQ(arr->data->max, 7);
    for (int i = 0; i < 7; ++i) {
        arr->addObject(__Integer::create(i));
    }
    EXPECT_EQ(arr->data->max, 7);
    // The seventh object still fits, and only the eighth makes the room grow from 7 to 14.
    arr->addObject(__Integer::create(7));
    EXPECT_EQ(arr->data->max, 14);
    // Zero and negative requests fall back to the capacity an empty array starts with.
    EXPECT_EQ(__Array::createWithCapacity(0)->data->max, 7);
    EXPECT_EQ(__Array::createWithCapacity(-3)->data->max, 7);

    // Growing to fit a whole other array doubles as often as needed.
    __Array* plus = __Array::create();
    for (int i = 0; i < 8; ++i) {
        plus->addObject(__Integer::create(i));
    }
    // Eight objects join the eight already there. 16 does not fit into 14, and one doubling to 28
    // is enough.
    arr->addObjectsFromArray(plus);
    EXPECT_EQ(arr->count(), 16);
    EXPECT_EQ(arr->data->max, 28);
}

TEST_F(Containers, ArrayRemovalsKeepOrderAndCounts) {
    int deaths = 0;
    Tracked* o[4];
    __Array* arr = __Array::create();
    for (auto& p : o) {
        p = new Tracked(&deaths);
        arr->addObject(p);
        p->release(); // the array holds the only reference
    }
    // Lives on the stack and is never put into the array, so its count stays at 1. It raises
    // deaths only when the test ends, after the last check.
    Tracked absent(&deaths);

    arr->removeObject(&absent);
    // With four objects, index 4 is the first one outside. Such calls and the search for an absent
    // object leave the array as it is.
    arr->removeObjectAtIndex(4);
    arr->removeObjectAtIndex(-1);
    EXPECT_EQ(arr->count(), 4);

    // Now the test and the array hold one reference each. The removal with false gives up the slot
    // but not its reference, so the count stays at 2 and the test has to release twice.
    o[1]->retain();
    arr->removeObjectAtIndex(1, false); // handed over to the caller, not released
    EXPECT_EQ(o[1]->getReferenceCount(), 2u);
    o[1]->release();
    o[1]->release();
    EXPECT_EQ(deaths, 1);

    ASSERT_EQ(arr->count(), 3);
    EXPECT_EQ(arr->getObjectAtIndex(0), o[0]);
    EXPECT_EQ(arr->getObjectAtIndex(1), o[2]);
    EXPECT_EQ(arr->getObjectAtIndex(2), o[3]);
    // Reading outside the array gives null instead of failing.
    EXPECT_EQ(arr->getObjectAtIndex(3), nullptr);
    EXPECT_TRUE(arr->containsObject(o[2]));

    arr->removeLastObject();
    EXPECT_EQ(deaths, 2);
    arr->removeObject(o[0]);
    EXPECT_EQ(deaths, 3);
    ASSERT_EQ(arr->count(), 1);
    arr->removeAllObjects();
    EXPECT_EQ(deaths, 4);
    // On an empty array this does nothing. The capacity checked below shows that emptying does not
    // shrink the storage.
    arr->removeLastObject();
    EXPECT_EQ(arr->count(), 0);
    EXPECT_EQ(arr->data->max, 7);
}

TEST_F(Containers, ArrayRemoveObjectsInArrayTakesFirstOccurrences) {
    __Integer* a = __Integer::create(1);
    __Integer* b = __Integer::create(2);
    __Integer* c = __Integer::create(3);
    // a is held twice. Removing a and c takes out the first a only, so what remains is b, then the
    // second a.
    __Array* arr = __Array::create(a, b, a, c, nullptr);
    __Array* minus = __Array::create(a, c, nullptr);
    arr->removeObjectsInArray(minus);
    ASSERT_EQ(arr->count(), 2);
    EXPECT_EQ(arr->getObjectAtIndex(0), b);
    EXPECT_EQ(arr->getObjectAtIndex(1), a);
    EXPECT_EQ(a->getReferenceCount(), 3u); // pool, arr once, minus
}

// The five slots hold a number, an object that cannot be cloned, a string, null and another
// number. The copy skips the second, ends at the null and so never reaches the last number, which
// leaves two objects.
TEST_F(Containers, ArrayCloneSkipsUnclonableAndStopsAtNull) {
    __Array* arr = __Array::create();
    arr->addObject(__Integer::create(1));
    Tracked* plain = new Tracked();
    arr->addObject(plain);
    plain->release();
    arr->addObject(__String::create("two"));
    arr->addObject(nullptr);
    arr->addObject(__Integer::create(3));
    EXPECT_EQ(arr->count(), 5);

    __Array* copy = arr->clone();
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(static_cast<__Integer*>(copy->getObjectAtIndex(0))->getValue(), 1);
    EXPECT_NE(copy->getObjectAtIndex(0), arr->getObjectAtIndex(0));
    EXPECT_STREQ(static_cast<__String*>(copy->getObjectAtIndex(1))->getCString(), "two");
    EXPECT_EQ(copy->getObjectAtIndex(0)->getReferenceCount(), 2u); // pool and the copy
    // The copy is sized by the number of objects, with a minimum of 1, and not by the 7 that
    // create() starts with.
    EXPECT_EQ(__Array::create()->clone()->data->max, 1);
}

TEST_F(Containers, ArrayReleasesItsObjectsWhenDestroyed) {
    int deaths = 0;
    __Array* arr = new __Array();
    Tracked* t = new Tracked(&deaths);
    arr->addObject(t);
    arr->addObject(t);
    t->release();
    // The same object sits in two slots and each slot holds a reference. The array must release
    // both for the object to die.
    EXPECT_EQ(t->getReferenceCount(), 2u);
    // Made with new and not in the pool, so this release destroys the array at once, while deaths
    // still exists.
    arr->release();
    EXPECT_EQ(deaths, 1);
}

// ---- _engArray and _engCArray ----

TEST_F(Containers, PlainArrayFreeClearsTheCallersPointer) {
    _engArray* none = nullptr;
    eng_array_free(none);
    EXPECT_EQ(none, nullptr);

    int deaths = 0;
    _engArray* arr = eng_array_new(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->max, 7);
    // The last slot is read before anything was stored, so new storage has to be filled with null.
    EXPECT_EQ(arr->arr[6], nullptr);
    Tracked* t = new Tracked(&deaths);
    eng_array_append_object_with_resize(arr, t);
    t->release();
    EXPECT_EQ(eng_array_get_index_of_object(arr, t), 0);
    // Looking for null does not match the empty slots behind the last object.
    EXPECT_EQ(eng_array_get_index_of_object(arr, nullptr), ENG_INVALID_INDEX);
    eng_array_free(arr);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST_F(Containers, PlainArrayEnsureCapacityAndSelfOperations) {
    _engArray* arr = eng_array_new(2);
    __Integer* a = __Integer::create(1);
    eng_array_append_object_with_resize(arr, a);
    // One object plus 6 more needs 7 places. Starting from 2, the capacity doubles to 4 and then
    // to 8.
    eng_array_ensure_extra_capacity(arr, 6);
    EXPECT_EQ(arr->max, 8);
    // Appending an array to itself must add only the object it held at the start, not those it
    // adds on the way. The count of 3 is the pool plus two slots.
    eng_array_append_array_with_resize(arr, arr);
    EXPECT_EQ(arr->num, 2);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    eng_array_remove_object_at_index(arr, 5, true); // outside: unchanged
    EXPECT_EQ(arr->num, 2);
    // Source and target are the same array here, so the list being read shrinks during the
    // removal. It must still end up empty, with only the pool's reference left.
    eng_array_remove_array(arr, arr);
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    eng_array_free(arr);
}

// This kind stores bare pointers and retains nothing, which is why it can hold the addresses of
// plain ints here.
TEST_F(Containers, ValueArrayDoublesBeforeItFills) {
    _engCArray* arr = eng_c_array_new(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->max, 7);
    int values[8];
    for (int i = 0; i < 6; ++i) {
        eng_c_array_insert_value_at_index(arr, &values[i], arr->num);
    }
    EXPECT_EQ(arr->max, 7);
    // Growth comes one step earlier than in the object array: the seventh value, which would fill
    // all 7 slots, already doubles the capacity. Inserting at index 0 moves the others up by one.
    eng_c_array_insert_value_at_index(arr, &values[6], 0);
    EXPECT_EQ(arr->max, 14);
    ASSERT_EQ(arr->num, 7);
    EXPECT_EQ(arr->arr[0], &values[6]);
    EXPECT_EQ(arr->arr[1], &values[0]);
    EXPECT_EQ(arr->arr[6], &values[5]);

    // The array holds 7 values, so 9 lies beyond the place right after the last one, which is the
    // furthest an insert may go.
    eng_c_array_insert_value_at_index(arr, &values[7], 9); // beyond the end: ignored
    eng_c_array_remove_value_at_index(arr, 7);             // no such slot: ignored
    EXPECT_EQ(arr->num, 7);
    eng_c_array_remove_value_at_index(arr, 0);
    EXPECT_EQ(arr->num, 6);
    EXPECT_EQ(arr->arr[0], &values[0]);
    EXPECT_EQ(arr->arr[5], &values[5]);
    // Unlike eng_array_free, which sets the caller's pointer to null, this leaves arr unchanged,
    // so it must not be used afterwards.
    eng_c_array_free(arr);
    eng_c_array_free(nullptr);
}

// ---- __Dictionary ----

TEST_F(Containers, DictionaryReplacementMovesKeyToTheEnd) {
    __Dictionary* dict = __Dictionary::create();
    // An empty dictionary gives null here, not an empty array, so callers have to check before
    // they loop.
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->count(), 0u);

    __Integer* first = __Integer::create(1);
    dict->setObject(first, "b");
    dict->setObject(__Integer::create(2), "a");
    dict->setObject(__Integer::create(3), "c");
    __Integer* second = __Integer::create(4);
    // Replacing removes the old entry and adds a new one at the end, so b moves behind a and c.
    // The old object loses the dictionary's reference and keeps only the pool's.
    dict->setObject(second, "b");
    EXPECT_EQ(stringKeys(dict->allKeys()), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(dict->objectForKey("b"), second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(dict->count(), 3u);

    // Setting the object that is already stored must not add a second reference. The order stays
    // the same.
    dict->setObject(second, "b");
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(stringKeys(dict->allKeys()), (std::vector<std::string>{"a", "c", "b"}));
}

// The key passed for the replacement is a reference to the string inside the old object. Dropping
// that object frees it, since the dictionary is its only owner, so the key text must be kept until
// the new entry is in place.
TEST_F(Containers, DictionaryReplacementSurvivesAKeyOwnedByTheOldObject) {
    __Dictionary* dict = __Dictionary::create();
    __String* old = new __String("key");
    dict->setObject(old, "key");
    old->release(); // the dictionary holds the only reference
    // The key text belongs to the object being replaced.
    dict->setObject(__Integer::create(9), old->_string);
    EXPECT_EQ(static_cast<__Integer*>(dict->objectForKey("key"))->getValue(), 9);
}

TEST_F(Containers, DictionaryLongKeysStayDistinctAndFindable) {
    __Dictionary* dict = __Dictionary::create();
    const std::string tail(256, 'z');
    // Both keys end in the same 256 characters and differ only before them, so a key cut to a
    // fixed length from its end would mix them up.
    const std::string keyA = "alpha/" + tail;
    const std::string keyB = "beta/" + tail;
    __Integer* a = __Integer::create(1);
    __Integer* b = __Integer::create(2);
    dict->setObject(a, keyA);
    dict->setObject(b, keyB);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(dict->objectForKey(keyA), a);
    EXPECT_EQ(dict->objectForKey(keyB), b);
    EXPECT_EQ(dict->objectForKey(tail), nullptr);
    EXPECT_EQ(stringKeys(dict->allKeys()), (std::vector<std::string>{keyA, keyB}));
    dict->removeObjectForKey(keyA);
    EXPECT_EQ(dict->objectForKey(keyA), nullptr);
    EXPECT_EQ(dict->objectForKey(keyB), b);
}

TEST_F(Containers, DictionaryStringLookups) {
    __Dictionary* dict = __Dictionary::create();
    EXPECT_EQ(dict->objectForKey("missing"), nullptr);
    dict->removeObjectForKey("missing");

    dict->setObject(__Integer::create(5), "number");
    dict->setObject(__String::create("Orla"), "name");
    dict->setObject(__String::create("empty key"), "");
    EXPECT_STREQ(dict->valueForKey("name")->getCString(), "Orla");
    // valueForKey gives an empty string when the stored object is not a string or the key is
    // absent, so its result can be used without a null check.
    EXPECT_STREQ(dict->valueForKey("number")->getCString(), "");
    EXPECT_STREQ(dict->valueForKey("absent")->getCString(), "");
    EXPECT_STREQ(static_cast<__String*>(dict->objectForKey(""))->getCString(), "empty key");
    EXPECT_EQ(dict->objectForKey("nam"), nullptr);
    // The six bytes begin with "name" and a zero. Keys are compared by their full length, so this
    // does not find "name".
    EXPECT_EQ(dict->objectForKey(std::string("name\0x", 6)), nullptr);

    // Null does not remove the entry; the old value stays, and removal has to be asked for by
    // name.
    dict->setObject(nullptr, "name"); // ignored
    EXPECT_STREQ(dict->valueForKey("name")->getCString(), "Orla");
}

TEST_F(Containers, DictionaryIntegerKeys) {
    __Dictionary* dict = __Dictionary::create();
    __String* one = __String::create("one");
    dict->setObject(one, intptr_t(1));
    dict->setObject(__String::create("minus"), intptr_t(-40));
    // Does not fit 32 bits, so a key cut to that width would become 0 and the lookup would be
    // wrong.
    dict->setObject(__String::create("big"), intptr_t(1) << 40);
    EXPECT_EQ(dict->objectForKey(intptr_t(1)), one);
    EXPECT_EQ(dict->objectForKey(intptr_t(2)), nullptr);
    EXPECT_STREQ(static_cast<__String*>(dict->objectForKey(intptr_t(1) << 40))->getCString(), "big");

    __Array* keys = dict->allKeys();
    ASSERT_EQ(keys->count(), 3);
    // Integer keys come back boxed as __Integer, in the order they were added. The boxes are new
    // objects that live as long as the array of keys.
    EXPECT_EQ(static_cast<__Integer*>(keys->getObjectAtIndex(0))->getValue(), 1);
    EXPECT_EQ(static_cast<__Integer*>(keys->getObjectAtIndex(1))->getValue(), -40);
    EXPECT_EQ(keys->getObjectAtIndex(0)->getReferenceCount(), 1u) << "the array holds the only reference";

    dict->removeObjectForKey(intptr_t(-40));
    EXPECT_EQ(dict->count(), 2u);

    // The key kind is fixed: string keys are refused by an integer-keyed dictionary.
    dict->setObject(__String::create("x"), "1");
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(dict->objectForKey("1"), nullptr);
}

TEST_F(Containers, DictionaryKeyKindStaysWhenEmptied) {
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__Integer::create(1), "k");
    dict->removeObjectForKey("k");
    EXPECT_EQ(dict->count(), 0u);
    // The first key fixed the kind as string, and removing it does not undo that. The integer key
    // is refused without an error, so only the count shows it.
    dict->setObject(__Integer::create(2), intptr_t(7));
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey(intptr_t(7)), nullptr);
    dict->setObject(__Integer::create(3), "k");
    EXPECT_EQ(dict->count(), 1u);
}

TEST_F(Containers, DictionaryCloneCopiesClonableObjectsInOrder) {
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("x"), "s");
    Tracked* plain = new Tracked();
    dict->setObject(plain, "plain");
    plain->release();
    dict->setObject(__Double::create(0.5), "d");

    __Dictionary* copy = dict->clone();
    // The object that cannot be cloned is left out together with its key, while the others keep
    // their order.
    EXPECT_EQ(stringKeys(copy->allKeys()), (std::vector<std::string>{"s", "d"}));
    EXPECT_NE(copy->objectForKey("s"), dict->objectForKey("s"));
    EXPECT_STREQ(copy->valueForKey("s")->getCString(), "x");

    __Dictionary* ints = __Dictionary::create();
    ints->setObject(__Integer::create(8), intptr_t(3));
    // The copy must take over the key kind as well, or the integer lookup below would find
    // nothing.
    __Dictionary* intCopy = ints->clone();
    EXPECT_EQ(static_cast<__Integer*>(intCopy->objectForKey(intptr_t(3)))->getValue(), 8);
}

TEST_F(Containers, DictionaryReleasesEverythingWhenDestroyed) {
    int deaths = 0;
    __Dictionary* dict = new __Dictionary();
    for (int i = 0; i < 100; ++i) {
        Tracked* t = new Tracked(&deaths);
        dict->setObject(t, "key" + std::to_string(i));
        t->release();
    }
    EXPECT_EQ(dict->count(), 100u);
    // The dictionary is not in the pool, so it dies here and with it the only reference to each of
    // the 100 objects.
    dict->release();
    EXPECT_EQ(deaths, 100);
}

// ---- __Set ----

TEST_F(Containers, SetRetainsOnceAndIgnoresNull) {
    int deaths = 0;
    __Set* set = __Set::create();
    Tracked* t = new Tracked(&deaths);
    set->addObject(t);
    set->addObject(t);
    set->addObject(nullptr);
    // Added twice but retained once: one reference is the test's and one the set's.
    EXPECT_EQ(t->getReferenceCount(), 2u);
    Tracked* u = new Tracked(&deaths);
    set->addObject(u);

    std::vector<Ref*> seen(set->begin(), set->end());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[0], seen[1]) << "walked in address order";

    set->removeAllObjects();
    EXPECT_EQ(set->begin(), set->end());
    EXPECT_EQ(t->getReferenceCount(), 1u);
    // Only t goes back in. After both releases the set keeps t alive, while u has no owner left
    // and is the one death counted.
    set->addObject(t);
    t->release();
    u->release();
    EXPECT_EQ(deaths, 1);
    // Cleared inside the test because t writes to the local deaths counter when it dies.
    clearCurrentPool(); // the set dies and releases t
    EXPECT_EQ(deaths, 2);
}

// ---- Vector ----

namespace {
// A class that keeps a Vector of its own kind, as tree nodes do.
class TreeItem : public Ref {
public:
    // TreeItem is not yet complete at this point, so Vector must not need its element's full
    // definition just to be a member.
    Vector<TreeItem*> children;
};
} // namespace

TEST_F(Containers, VectorOfTheOwnersOwnKindReleasesTheSubtree) {
    TreeItem* root = new TreeItem();
    TreeItem* child = new TreeItem();
    root->children.pushBack(child);
    child->release();
    EXPECT_EQ(root->children.front(), child);
    // The test has given up its own reference, so the vector in root is the only owner.
    EXPECT_EQ(child->getReferenceCount(), 1u);
    root->release(); // child goes with it (checked by the leak sanitizer)
}

TEST_F(Containers, VectorHoldsOneReferencePerSlot) {
    int deaths = 0;
    Tracked* a = new Tracked(&deaths);
    Tracked* b = new Tracked(&deaths);
    {
        // The inner scope ends the vectors before the final counts are read, so their destructors
        // are tested too.
        Vector<Tracked*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(a);
        v.pushBack(nullptr);
        // The null is not stored, so three slots are filled. a sits in two of them, and with the
        // test's own reference its count is 3.
        EXPECT_EQ(v.size(), 3);
        EXPECT_EQ(a->getReferenceCount(), 3u);

        Vector<Tracked*> copy(v);
        EXPECT_EQ(a->getReferenceCount(), 5u);
        EXPECT_EQ(b->getReferenceCount(), 3u);

        // Without the flag only the first match goes, leaving b and a. With true, as used on v
        // below, each match is removed.
        copy.eraseObject(a);
        EXPECT_EQ(copy.size(), 2);
        EXPECT_EQ(copy.at(0), b);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        v.eraseObject(a, true);
        EXPECT_EQ(v.size(), 1);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(v.at(5), nullptr);

        // Remembered because clear() releases the objects but keeps the storage.
        const ssize_t room = copy.capacity();
        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.capacity(), room);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);

        // A move hands over the slots with their references, so b is neither retained nor released
        // and its count stays at 2.
        Vector<Tracked*> moved(std::move(v));
        EXPECT_TRUE(v.empty());
        copy = moved;
        EXPECT_EQ(b->getReferenceCount(), 3u);
        Vector<Tracked*>& alias = copy;
        // Assigning a vector to itself must not clear it first, and the count of b must stay the
        // same.
        copy = alias;
        EXPECT_EQ(b->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(deaths, 2);
}
