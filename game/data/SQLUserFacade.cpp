#include "game/data/SQLUserFacade.h"

#include "engine/foundation/NotificationCenter.h"
#include "game/app/base/Constants.h"
#include "game/app/base/GameLog.h"
#include "game/app/base/ZorvantaRandom.h"

#include <unistd.h>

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

// Passwords are kept only as a salted slow hash (yescrypt at its default cost).
std::string hashPassword(ZorvantaRandom* random, const std::string& password) {
    // 16 salt bytes in crypt's base64: 21 free digits and a last one whose
    // spare bits are zero.
    std::string setting = std::string("$y$j9T$") + random->randomString(21)->getCString() + "./01"[random->random() % 4];
    const char* hashed = crypt(password.c_str(), setting.c_str());
    return hashed && hashed[0] == '$' ? hashed : "";
}

} // namespace

UserModel* SQLUserFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &UserModel::setFromRow);
}

engine::__Array* SQLUserFacade::findAll() {
    return findMany(getDatabase() << getFindAllQuery(), &UserModel::setFromRow);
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

    sqlite::database db = getDatabase();
    sqlite::transaction transaction(db);
    (db << "insert into Users (email, firstName, lastName, password, isWithOffers, isVerified) values (?,?,?,?,0,0);"
        << id + kMakerEmailDomain << id << id << hashPassword(random, password))
        .execute();
    transaction.commit();

    engine::__NotificationCenter::getInstance()->postNotification(
        kNotificationUserCreated->getCString(), engine::__Integer::create(static_cast<int>(db.last_insert_rowid())));
    return findParentUser();
}
