// The login reply: judged by each of the three flows, and what a login stores of it read back.
#include "db/table_ops.h"
#include "fuzz_support.h"
#include "session/account_login.h"

namespace {

// A new login stores the reply's two objects (with the typed credentials where the reply has none): both
// rows must read back as records, or the user list could never show the account again.
void storeAndReadBack(const UserModel &model)
{
    UserInfo info = model.userInfo.value_or(UserInfo());
    if (!info.username || info.username->isEmpty()) info.username = QStringLiteral("user");
    if (!info.password || info.password->isEmpty()) info.password = QStringLiteral("pass");
    info.recordid = QStringLiteral("key");
    ServerInfo server = model.serverInfo.value_or(ServerInfo());
    server.recordid = info.recordid;
    server.serverurl = QStringLiteral("http://server");

    const auto db = Fuzz::memoryDatabase();
    TableOps::insertRow(*db, QStringLiteral("USERS_INFO"), info.toMap());
    TableOps::insertRow(*db, QStringLiteral("SERVER_INFO"), server.toMap());
    try {
        for (const SqlRow &row : db->query(QStringLiteral("SELECT * FROM USERS_INFO")))
            (void)UserInfo::fromMap(row);
        for (const SqlRow &row : db->query(QStringLiteral("SELECT * FROM SERVER_INFO")))
            (void)ServerInfo::fromMap(row);
    } catch (const ConversionError &) {
        Fuzz::fail("a stored account does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    HttpResponse reply;
    reply.status = 200;
    reply.body = Fuzz::bytes(data, size);
    // Servers label their replies UTF-8 or Latin-1 (or not at all).
    for (const QString &charset : { QString(), QStringLiteral("iso-8859-1") }) {
        reply.charset = charset;
        for (const auto flow : { AccountLogin::Flow::NewLogin, AccountLogin::Flow::OpenStored,
                 AccountLogin::Flow::StartupCheck }) {
            const AccountLogin::Result result = AccountLogin::judge(flow, reply);
            if (result.ok) storeAndReadBack(result.model);
        }
    }
    return 0;
}
