/*
 * Manages the parent user in the Users table: finding it, creating it on first need and changing
 * its e-mail. getOrCreateParentUser looks for the first row and inserts one only when none is
 * found; a saved insert posts a notification carrying the new id, and then the row is read back. A
 * new password passes through hashPassword before it reaches the insert. The e-mail updates have
 * no where clause, so they touch each row of Users.
 */
#include "game/data/SQLUserFacade.h"

#include "engine/foundation/NotificationCenter.h"
#include "game/base/SharedConstants.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"

#include <crypt.h>
#include <memory>

SQL_FACADE_SHARED_INSTANCE(SQLUserFacade)

UserFacade* UserFacade::getInstance() {
    return SQLUserFacade::getSharedInstance();
}

void SQLUserFacade::createTableIfNotExists() {
    const char* sql =
        "create table if not exists Users (   entityId integer primary key autoincrement not null,   email     text,   firstName text,   lastName  text,   password  text,   isWithOffers integer,   isVerified integer,   remoteId  text);";
    (getDatabase() << sql).execute();
}

std::vector<std::string> SQLUserFacade::getUpdatableColumns() const {
    return {"email", "firstName", "lastName", "password", "isWithOffers", "isVerified", "remoteId"};
}

namespace {

// Passwords are kept only as a salted slow hash: yescrypt at the library's
// default cost, with a salt from the system's random source. Empty when
// hashing fails, so the password never reaches the table in the clear.
std::string hashPassword(const std::string& password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random buffer makes the library draw the salt bytes itself. Failure results of this
    // library start with '*', as in "*0", which is why the first character is tested as well as
    // the pointer.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof(setting)) || setting[0] != '$') {
        gameLog("The parent user's password could not be hashed (no salt)");
        return std::string();
    }
    // crypt_data takes tens of kilobytes, so it goes on the heap instead of the stack.
    auto work = std::make_unique<crypt_data>();
    const char* hashed = crypt_r(password.c_str(), setting, work.get());
    if (!hashed || hashed[0] != '$') {
        gameLog("The parent user's password could not be hashed");
        return std::string();
    }
    // The hash lies inside work, so it must be copied into the returned string before work is
    // freed.
    return hashed;
}

} // namespace

UserModel* SQLUserFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &UserModel::setFromRow);
}

engine::__Array* SQLUserFacade::findAll() {
    return lookUp("findAll", engine::__Array::create(), [&](const sqlite::database& db) {
        return findMany(db << getFindAllQuery(), &UserModel::setFromRow);
    });
}

UserModel* SQLUserFacade::findParentUser() {
    gameLog("Checking to see if the parents exists or not");
    return static_cast<UserModel*>(findAll()->getObjectAtIndex(0));
}

UserModel* SQLUserFacade::getOrCreateParentUser() {
    gameLog("Checking to see if the parents exists or not");
    if (UserModel* parent = findParentUser()) return parent;
    return createParentUser();
}

UserModel* SQLUserFacade::createParentUser() {
    ZorvantaRandom* random = ZorvantaRandom::getInstance();
    const std::string id = random->randomId()->getCString();
    const std::string password = random->randomString(8)->getCString();

    int parentId = 0;
    const bool saved = store("createParentUser", [&](const sqlite::database& db) {
        (db << "insert into Users (email, firstName, lastName, password, isWithOffers, isVerified) values "
               "(?,?,?,?,0,0);"
            << id + kMakerEmailDomain << id << id << hashPassword(password))
            .execute();
        // entityId is the table's integer primary key, hence the rowid. It is read right here
        // because a later insert on this connection would replace it.
        parentId = static_cast<int>(db.last_insert_rowid());
    });
    // Not saved: there is no parent user, and the caller gets null.
    if (!saved) return nullptr;

    engine::__NotificationCenter::getInstance()->postNotification(kNotificationUserCreated->getCString(),
                                                                   engine::__Integer::create(parentId));
    return findParentUser();
}

int SQLUserFacade::getParentEntityId() {
    // -1 stands for no parent: id keeps that value when the query yields no row.
    return lookUp("getParentEntityId", -1, [&](const sqlite::database& db) {
        int id = -1;
        (db << getFindAllQuery() + " LIMIT 1 ") >> [&id](int entityId) { id = entityId; };
        return id;
    });
}

void SQLUserFacade::clearEmail() {
    store("clearEmail", [](const sqlite::database& db) {
        (db << "update Users set email = null, isWithOffers = 0, isVerified = 0 ").execute();
    });
}

// A null email is stored as an empty text, whereas clearEmail stores NULL. Setting an address also
// puts isVerified back to 0.
void SQLUserFacade::updateEmail(engine::__String* email, int isWithOffers) {
    store("updateEmail", [&](const sqlite::database& db) {
        (db << "update Users set email = ?, isWithOffers = ?, isVerified = 0 " << (email ? email->getCString() : "")
            << isWithOffers)
            .execute();
    });
}
