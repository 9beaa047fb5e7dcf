/*
 * Turns the account, server, category, channel, film, series, episode, guide and catch-up records
 * into and out of their stored and transmitted forms. A fromJson fills a record from decoded JSON,
 * toMap or bindTo hands it on as column values, and fromMap or fromStatement builds it again from
 * a stored row. The list records (channels, films, series) read and bind by position, so their
 * columns(), fromStatement and bindTo have to keep one common order. A stored row that lacks a
 * required value ends in a ConversionError, while a JSON list entry without its identifying fields
 * gives nullopt. Texts that repeat over a list pass through per-thread caches, so equal values
 * come from one packed text.
 */
#include "records/model.h"

#include "db/table_ops.h"

#include "util/values.h"

#include <QJsonArray>

#include <sqlite3.h>

#include <unordered_map>

using namespace Values;

namespace {

// Binds a record's values in column order, each as its QVariant in the record's column map would be.
class RowBinder
{
public:
    // Keeps only a reference, so the insert must outlive the binder. Each binder starts again at
    // column 0, which is why bindTo makes a fresh one for every record.
    explicit RowBinder(TableOps::BulkInsert &insert)
        : m_insert(insert)
    { }
    // In each overload the comma operator runs the bind for its effect and then yields *this,
    // which lets the values chain. The index moves on by one per value, also for an absent one, so
    // a NULL takes up its own column and the values after it stay on theirs.
    RowBinder &operator<<(const QString &v) { return m_insert.bindText(m_i++, QStringView(v)), *this; }
    RowBinder &operator<<(const OptText &v) { return m_insert.bindOptText(m_i++, v), *this; }
    RowBinder &operator<<(const PackedText &v)
    {
        // The bytes are asked for only when the text is present; an absent text is bound as an
        // empty optional and not as an empty string.
        return m_insert.bindOptUtf8(m_i++, v ? std::optional(v.utf8()) : std::nullopt), *this;
    }
    RowBinder &operator<<(qint64 v) { return m_insert.bindInt(m_i++, v), *this; }
    RowBinder &operator<<(const OptInt &v) { return m_insert.bindOptInt(m_i++, v), *this; }
    RowBinder &operator<<(PackedInt v) { return m_insert.bindOptInt(m_i++, v), *this; }
    RowBinder &operator<<(double v) { return m_insert.bindDouble(m_i++, v), *this; }
    // Catches each type without an overload of its own. A plain int or bool would otherwise
    // convert to one of the number overloads or be ambiguous; here the template is the exact
    // match, so the build stops and the field's type has to be settled first.
    template<typename T> RowBinder &operator<<(const T &) = delete;

private:
    TableOps::BulkInsert &m_insert;
    // Column the next value goes to, counted from 0.
    int m_i = 0;
};

// Being noreturn, it lets callers read their optional right after the test without a second
// branch. The exception leaves the whole conversion, so no half-filled record reaches the caller.
[[noreturn]] void fail(const QString &what)
{
    throw ConversionError(what.toStdString());
}

// For columns the record cannot do without: a value that rowInt cannot give as an integer throws
// and does not pass as 0. Use intOr where a default is acceptable and optInt where absence has to
// stay visible.
qint64 reqInt(const SqlRow &row, const char *column)
{
    const auto v = rowInt(row.value(QLatin1String(column)));
    if (!v) fail(QStringLiteral("column %1 has no integer value").arg(QLatin1String(column)));
    return *v;
}

// The test is on presence and not on length: a text that is present but empty is returned as it
// is.
QString reqText(const SqlRow &row, const char *column)
{
    const auto v = rowText(row.value(QLatin1String(column)));
    if (!v) fail(QStringLiteral("column %1 has no value").arg(QLatin1String(column)));
    return *v;
}

OptText optText(const SqlRow &row, const char *column)
{
    return rowText(row.value(QLatin1String(column)));
}

OptInt optInt(const SqlRow &row, const char *column)
{
    return rowInt(row.value(QLatin1String(column)));
}

// A statement's column with the storage class its table declares is read straight; any other goes through
// the QVariant conversions of the map readers, so both readers agree on every stored value.
std::optional<QString> stText(const SqlStatement &st, int i)
{
    // The type is asked before any value is read. SQLite's reading functions may convert a cell in
    // place, and after that its reported type can no longer be relied on.
    const int type = st.columnType(i);
    if (type == SQLITE_TEXT) return st.columnText(i);
    if (type == SQLITE_NULL) return std::nullopt;
    return rowText(st.column(i));
}

// The same, packed straight from the statement's UTF-8.
PackedText stPacked(const SqlStatement &st, int i)
{
    const int type = st.columnType(i);
    if (type == SQLITE_TEXT) return PackedText::fromUtf8(st.columnUtf8(i));
    if (type == SQLITE_NULL) return std::nullopt;
    return rowText(st.column(i));
}

// A text every record of a list carries alike (the account), given as a QString: one block for all of
// them, as the one QString they shared. Each thread keeps the last one it packed. (Read from a statement,
// the account is interned with the other repeated texts: that costs no conversion.)
PackedText sharedPacked(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    // These two belong together: last is the packed form of lastText. Being thread_local they need
    // no lock, and threads that load lists at the same time do not disturb each other. For the
    // accounts A, A, B, A in turn, packing happens three times: the second A is reused, but B
    // displaces it.
    thread_local QString lastText;
    thread_local PackedText last;
    // The test of last matters on a thread's first call: lastText is then still empty and would
    // compare equal to an empty account, so the default-constructed, absent text would be returned
    // in place of a packed one.
    if (!last || *text != lastText) {
        lastText = *text;
        last = PackedText(*text);
    }
    return last;
}

// A text that repeats over a list (a category id, a rating): one block for each value. Each thread keeps
// the values it met last.
PackedText internPacked(std::string_view utf8)
{
    // A transparent hash, together with std::equal_to<>, lets find() take the string_view
    // directly. Without both, each lookup would have to build a std::string first, even for values
    // already known.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    // The keys are std::string copies because the view handed in may point into a statement's
    // current row, whose bytes do not last beyond the next step.
    thread_local std::unordered_map<std::string, PackedText, Hash, std::equal_to<>> seen;
    if (const auto it = seen.find(utf8); it != seen.end()) return it->second;
    // Checked only when a new value is about to be added, so the map never holds more than 4096
    // entries. With 4096 kept, the next unknown value empties the map and is then the only one in
    // it; values met again later are simply packed anew.
    if (seen.size() >= 4096) seen.clear(); // a column of unique values: stop keeping them
    return seen.emplace(std::string(utf8), PackedText::fromUtf8(utf8)).first->second;
}

PackedText internPacked(const std::optional<QString> &text)
{
    // The temporary byte array from toUtf8() lives until the full expression ends, so the view
    // into it stays valid during the call. An absent text bypasses the cache and stays absent.
    return text ? internPacked(std::string_view(text->toUtf8())) : PackedText();
}

PackedText stInternPacked(const SqlStatement &st, int i)
{
    // Only a text cell can be looked up by its raw bytes. A NULL or a number goes through stText
    // first, so a number is interned under the same text that fromMap would obtain for it.
    if (st.columnType(i) != SQLITE_TEXT) return internPacked(stText(st, i));
    return internPacked(st.columnUtf8(i));
}

// A column that must hold a value, packed by `read`.
PackedText stReqPacked(
    const SqlStatement &st, int i, const char *column, PackedText (*read)(const SqlStatement &, int))
{
    // The reader decides how the text is kept: stInternPacked for values that repeat over the
    // list, stPacked for those that mostly differ, such as names. The column name serves the error
    // message alone; the value is found by i.
    PackedText t = read(st, i);
    if (!t) fail(QStringLiteral("column %1 has no value").arg(QLatin1String(column)));
    return t;
}

// Replaces a text only when it is absent, so the record's field gets a defined value where the
// source had none.
PackedText orIfAbsent(PackedText t, const QString &fallback)
{
    return t ? t : PackedText(fallback);
}

// Follows the same three ways as stText: an integer cell is read directly, NULL gives nothing, and
// a cell of another type, such as digits stored as text, is left to rowInt.
std::optional<qint64> stInt(const SqlStatement &st, int i)
{
    const int type = st.columnType(i);
    if (type == SQLITE_INTEGER) return st.columnInt(i);
    if (type == SQLITE_NULL) return std::nullopt;
    return rowInt(st.column(i));
}

// The counterpart of reqInt for statements. Since the value comes from position i, a wrong index
// would read a neighbouring column while the message still names the intended one.
qint64 stReqInt(const SqlStatement &st, int i, const char *column)
{
    const auto v = stInt(st, i);
    if (!v) fail(QStringLiteral("column %1 has no integer value").arg(QLatin1String(column)));
    return *v;
}

// Returns a plain double, so unlike stInt it has no separate way out for NULL: NULL and text both
// go to rowReal, which settles their value just as it does for fromMap.
double stReal(const SqlStatement &st, int i)
{
    const int type = st.columnType(i);
    // A whole number may be stored as an integer, so a length of 90 has to be read as an integer
    // cell and becomes 90.0.
    if (type == SQLITE_INTEGER) return double(st.columnInt(i));
    if (type == SQLITE_FLOAT) return st.columnReal(i);
    return rowReal(st.column(i));
}

// Stored rows written by an older installation may hold empty or null texts; such an account still loads.
QString textOr(const SqlRow &row, const char *column, const QString &fallback = {})
{
    // The fallback stands in for a missing value only. A text that is present but empty stays
    // empty, even where the caller gave a fallback such as "24".
    return rowText(row.value(QLatin1String(column))).value_or(fallback);
}

qint64 intOr(const SqlRow &row, const char *column, qint64 fallback = 0)
{
    // The lenient form of reqInt: a value that gives no integer yields the fallback, 0 unless the
    // caller names another, and nothing is thrown here.
    return rowInt(row.value(QLatin1String(column))).value_or(fallback);
}

// "category_id": null or absent becomes "".
QString categoryOf(const JsonFields &o)
{
    return o.text("category_id").value_or(QString());
}

// "rating": its text form when present and not empty, otherwise "0".
QString ratingOf(const JsonFields &o)
{
    const auto r = o.text("rating");
    return (r && !r->isEmpty()) ? *r : QStringLiteral("0");
}

} // namespace

// Adapts a QJsonObject to the JsonFields interface that the list records read from. A missing key
// gives an undefined QJsonValue, so absence and unexpected types are both left to jsonText to
// judge.
std::optional<QString> QJsonFields::text(const char *key) const
{
    return jsonText(m_o.value(QLatin1String(key)));
}

std::optional<qint64> QJsonFields::integer(const char *key) const
{
    return jsonInt(m_o.value(QLatin1String(key)));
}

// Each part is trimmed by itself before joining, so blanks around either one do not make a
// different account: "ann " and " host" give "annhost". Blanks inside a part and the case of its
// letters are kept.
QString accountKey(const QString &userName, const QString &serverAddress)
{
    return userName.trimmed() + serverAddress.trimmed();
}

// ---------------------------------------------------------------------------------------------------

UserInfo UserInfo::fromJson(const QJsonObject &o)
{
    // Fills only the fields that the JSON carries. The record id, the nickname, the update
    // settings and the player choices are not read here and keep their initial values until the
    // caller sets them.
    UserInfo u;
    u.username = jsonText(o.value(QLatin1String("username")));
    u.password = jsonText(o.value(QLatin1String("password")));
    u.message = jsonText(o.value(QLatin1String("message")));
    u.auth = jsonInt(o.value(QLatin1String("auth")));
    u.status = jsonText(o.value(QLatin1String("status")));
    u.expDate = jsonText(o.value(QLatin1String("exp_date")));
    u.isTrial = jsonText(o.value(QLatin1String("is_trial")));
    u.activeCons = jsonText(o.value(QLatin1String("active_cons")));
    u.createdAt = jsonText(o.value(QLatin1String("created_at")));
    u.maxConnections = jsonText(o.value(QLatin1String("max_connections")));
    return u;
}

// The record id is the one column that throws when missing, since nothing can stand in for it. The
// sign-in state, the expiry and the creation time may stay absent, and the remaining columns fall
// back to an empty text, 0 or "24".
UserInfo UserInfo::fromMap(const SqlRow &row)
{
    UserInfo u;
    u.recordid = reqText(row, "recordid");
    u.nickName = textOr(row, "nickName");
    u.username = textOr(row, "username");
    u.password = textOr(row, "password");
    u.message = textOr(row, "message");
    u.auth = optInt(row, "auth");
    u.status = textOr(row, "status");
    u.expDate = optText(row, "exp_date");
    u.isTrial = textOr(row, "is_trial");
    u.activeCons = textOr(row, "active_cons");
    u.createdAt = optText(row, "created_at");
    u.maxConnections = textOr(row, "max_connections");
    u.isLogedin = intOr(row, "isLogedin");
    u.ism3u = intOr(row, "ism3u");
    // The three intervals are kept as texts, so their default is the text "24" and not a number.
    // It applies only when the column holds no value.
    u.liveUpdateInDays = textOr(row, "liveUpdateInDays", QStringLiteral("24"));
    u.movieUpdateInDays = textOr(row, "movieUpdateInDays", QStringLiteral("24"));
    u.seriesUpdateInDays = textOr(row, "seriesUpdateInDays", QStringLiteral("24"));
    u.liveLastUpdates = textOr(row, "liveLastUpdates");
    u.movieLastUpdate = textOr(row, "movieLastUpdate");
    u.seriesLastUpdated = textOr(row, "seriesLastUpdated");
    u.liveplayer = intOr(row, "liveplayer");
    u.movieplayer = intOr(row, "movieplayer");
    u.seriesplayer = intOr(row, "seriesplayer");
    u.multiscreenplayer = intOr(row, "multiscreenplayer");
    u.m3uplayer = intOr(row, "m3uplayer");
    return u;
}

// The keys are the table's column names, spelled exactly as fromMap looks them up, "isLogedin"
// included; a rename has to reach both methods and the table. Fields that may be absent go through
// opt(), the others always carry a value.
ColumnMap UserInfo::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("recordid"), opt(recordid));
    m.insert(QStringLiteral("nickName"), opt(nickName));
    m.insert(QStringLiteral("username"), opt(username));
    m.insert(QStringLiteral("password"), opt(password));
    m.insert(QStringLiteral("message"), opt(message));
    m.insert(QStringLiteral("auth"), opt(auth));
    m.insert(QStringLiteral("status"), opt(status));
    m.insert(QStringLiteral("exp_date"), opt(expDate));
    m.insert(QStringLiteral("is_trial"), opt(isTrial));
    m.insert(QStringLiteral("active_cons"), opt(activeCons));
    m.insert(QStringLiteral("created_at"), opt(createdAt));
    m.insert(QStringLiteral("max_connections"), opt(maxConnections));
    m.insert(QStringLiteral("isLogedin"), isLogedin);
    m.insert(QStringLiteral("ism3u"), ism3u);
    m.insert(QStringLiteral("liveUpdateInDays"), liveUpdateInDays);
    m.insert(QStringLiteral("movieUpdateInDays"), movieUpdateInDays);
    m.insert(QStringLiteral("seriesUpdateInDays"), seriesUpdateInDays);
    m.insert(QStringLiteral("liveLastUpdates"), liveLastUpdates);
    m.insert(QStringLiteral("movieLastUpdate"), movieLastUpdate);
    m.insert(QStringLiteral("seriesLastUpdated"), seriesLastUpdated);
    m.insert(QStringLiteral("liveplayer"), liveplayer);
    m.insert(QStringLiteral("movieplayer"), movieplayer);
    m.insert(QStringLiteral("seriesplayer"), seriesplayer);
    m.insert(QStringLiteral("multiscreenplayer"), multiscreenplayer);
    m.insert(QStringLiteral("m3uplayer"), m3uplayer);
    return m;
}

// Goes by way of toMap, so the object carries the stored column names, among them the password and
// fields such as "recordid" and "nickName" that fromJson does not read. Reading the object back
// with fromJson therefore does not restore the whole record.
QJsonObject UserInfo::toJson() const
{
    QJsonObject o;
    const ColumnMap m = toMap();
    // The names and values are two lists matched by position: entry i of one belongs to entry i of
    // the other.
    for (int i = 0; i < m.keys().size(); ++i)
        o.insert(m.keys().at(i), QJsonValue::fromVariant(m.values().at(i)));
    return o;
}

// Leaves recordid and serverurl unset, because the JSON is not asked for them. The caller has to
// fill both before the record is stored, since fromMap throws on a row without them.
ServerInfo ServerInfo::fromJson(const QJsonObject &o)
{
    ServerInfo s;
    s.url = jsonText(o.value(QLatin1String("url")));
    s.port = jsonText(o.value(QLatin1String("port")));
    s.httpsPort = jsonText(o.value(QLatin1String("https_port")));
    s.serverProtocol = jsonText(o.value(QLatin1String("server_protocol")));
    s.rtmpPort = jsonText(o.value(QLatin1String("rtmp_port")));
    s.timezone = jsonText(o.value(QLatin1String("timezone")));
    s.timestampNow = jsonInt(o.value(QLatin1String("timestamp_now")));
    s.timeNow = jsonText(o.value(QLatin1String("time_now")));
    return s;
}

ServerInfo ServerInfo::fromMap(const SqlRow &row)
{
    ServerInfo s;
    s.recordid = reqText(row, "recordid");
    s.serverurl = reqText(row, "serverurl");
    s.url = textOr(row, "url");
    s.port = textOr(row, "port");
    s.httpsPort = textOr(row, "https_port");
    s.serverProtocol = textOr(row, "server_protocol");
    s.rtmpPort = textOr(row, "rtmp_port");
    s.timezone = textOr(row, "timezone");
    // Kept optional, so a server that never reported its time can be told from one that reported
    // 0.
    s.timestampNow = optInt(row, "timestamp_now");
    s.timeNow = textOr(row, "time_now");
    return s;
}

ColumnMap ServerInfo::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("recordid"), opt(recordid));
    m.insert(QStringLiteral("serverurl"), opt(serverurl));
    m.insert(QStringLiteral("url"), opt(url));
    m.insert(QStringLiteral("port"), opt(port));
    m.insert(QStringLiteral("https_port"), opt(httpsPort));
    m.insert(QStringLiteral("server_protocol"), opt(serverProtocol));
    m.insert(QStringLiteral("rtmp_port"), opt(rtmpPort));
    m.insert(QStringLiteral("timezone"), opt(timezone));
    m.insert(QStringLiteral("timestamp_now"), opt(timestampNow));
    m.insert(QStringLiteral("time_now"), opt(timeNow));
    return m;
}

// Built from toMap like the account's object, so it holds recordid and serverurl besides the keys
// that fromJson reads.
QJsonObject ServerInfo::toJson() const
{
    QJsonObject o;
    const ColumnMap m = toMap();
    for (int i = 0; i < m.keys().size(); ++i)
        o.insert(m.keys().at(i), QJsonValue::fromVariant(m.values().at(i)));
    return o;
}

// Either part may be missing. Only a JSON object fills it; null, a list or an absent key leaves
// that part unset, so callers have to test userInfo and serverInfo before using them.
UserModel UserModel::fromJson(const QJsonObject &o)
{
    UserModel m;
    const QJsonValue u = o.value(QLatin1String("user_info"));
    if (u.isObject()) m.userInfo = UserInfo::fromJson(u.toObject());
    const QJsonValue s = o.value(QLatin1String("server_info"));
    if (s.isObject()) m.serverInfo = ServerInfo::fromJson(s.toObject());
    return m;
}

// A part that is not set is left out altogether and not written as null. Reading the result back
// with fromJson then leaves that part unset again.
QJsonObject UserModel::toJson() const
{
    QJsonObject o;
    if (userInfo) o.insert(QStringLiteral("user_info"), userInfo->toJson());
    if (serverInfo) o.insert(QStringLiteral("server_info"), serverInfo->toJson());
    return o;
}

// No column is required here: apart from the id, which may stay absent, missing values become an
// empty text or 0, so an incomplete source still loads.
EpgSource EpgSource::fromMap(const SqlRow &row)
{
    EpgSource e;
    e.id = optInt(row, "id");
    e.userid = textOr(row, "userid");
    e.isDefault = intOr(row, "isDefault");
    e.inBuilt = intOr(row, "inBuilt");
    e.sourceName = textOr(row, "sourceName");
    e.sourceUrl = textOr(row, "sourceUrl");
    e.lastUpdate = textOr(row, "lastUpdate");
    return e;
}

ColumnMap EpgSource::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("isDefault"), isDefault);
    m.insert(QStringLiteral("inBuilt"), inBuilt);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("sourceName"), sourceName);
    m.insert(QStringLiteral("sourceUrl"), sourceUrl);
    m.insert(QStringLiteral("lastUpdate"), lastUpdate);
    return m;
}

// ---------------------------------------------------------------------------------------------------

CategoryRecord CategoryRecord::fromMap(const SqlRow &row)
{
    CategoryRecord c;
    c.id = optInt(row, "id");
    c.userid = optText(row, "userid");
    c.categoryId = optText(row, "categoryId");
    c.categoryName = optText(row, "categoryName");
    c.parentId = optInt(row, "parentId");
    // The lock flag and the channel count are plain numbers in the record, so a row without either
    // throws, while the ids and the name may be absent.
    c.isLocked = reqInt(row, "isLocked");
    c.totalChannel = reqInt(row, "totalChannel");
    return c;
}

// Only wraps the object, so both overloads share one conversion. The temporary adapter lives until
// the call returns, which is as long as the conversion needs it.
CategoryRecord CategoryRecord::fromJson(const QJsonObject &o)
{
    return fromJson(QJsonFields(o));
}

// Takes no account and sets none: the caller must assign userid. An entry is never turned down
// here, even without a category_id, so the result may hold three absent fields.
CategoryRecord CategoryRecord::fromJson(const JsonFields &o)
{
    CategoryRecord c;
    c.categoryId = o.text("category_id");
    c.categoryName = o.text("category_name");
    c.parentId = o.integer("parent_id");
    return c;
}

ColumnMap CategoryRecord::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("userid"), opt(userid));
    m.insert(QStringLiteral("categoryId"), opt(categoryId));
    m.insert(QStringLiteral("categoryName"), opt(categoryName));
    m.insert(QStringLiteral("parentId"), opt(parentId));
    m.insert(QStringLiteral("isLocked"), isLocked);
    m.insert(QStringLiteral("totalChannel"), totalChannel);
    return m;
}

// Reads by column name, so the order of the row's columns does not matter, unlike in
// fromStatement. Both have to agree on which columns are required and which defaults apply, or a
// channel would differ by the way it was loaded.
LiveChannel LiveChannel::fromMap(const SqlRow &row)
{
    LiveChannel c;
    c.id = optInt(row, "id");
    c.userid = sharedPacked(optText(row, "userid"));
    c.num = optInt(row, "num");
    c.name = optText(row, "name");
    c.streamId = optInt(row, "streamId");
    c.streamIcon = optText(row, "streamIcon");
    c.epgChannelId = optText(row, "epgChannelId").value_or(QString());
    c.tvArchive = optInt(row, "tvArchive");
    c.categoryId = internPacked(optText(row, "categoryId"));
    // The present category may be absent, but the old one may not: a row without it throws.
    c.oldCategoryId = internPacked(reqText(row, "oldCategoryId"));
    c.isFav = reqInt(row, "isFav");
    c.isLocked = reqInt(row, "isLocked");
    c.recentlyWatchedId = reqInt(row, "recentlyWatchedId");
    return c;
}

// Gives the order that fromStatement and bindTo count on. isFav, for example, stands at index 10
// in all three. A new column has to enter all of them at the same place, or every value after it
// lands in the wrong field.
QString LiveChannel::columns()
{
    return QStringLiteral("id,userid,num,name,streamId,streamIcon,epgChannelId,tvArchive,categoryId,"
                          "oldCategoryId,isFav,isLocked,recentlyWatchedId");
}

// The statement must stand on a row and have selected columns() from its first column on. The
// values are found by index, and the names passed along appear only in error messages.
LiveChannel LiveChannel::fromStatement(const SqlStatement &st)
{
    LiveChannel c;
    c.id = stInt(st, 0);
    c.userid = stInternPacked(st, 1);
    c.num = stInt(st, 2);
    c.name = stPacked(st, 3);
    c.streamId = stInt(st, 4);
    c.streamIcon = stPacked(st, 5);
    c.epgChannelId = orIfAbsent(stPacked(st, 6), QString());
    c.tvArchive = stInt(st, 7);
    // Category ids repeat for every channel of a category: shared, like the account.
    c.categoryId = stInternPacked(st, 8);
    // Handing stInternPacked on as the reader lets the old category share the cache with
    // categoryId; for a channel that was not moved both come from the same entry.
    c.oldCategoryId = stReqPacked(st, 9, "oldCategoryId", stInternPacked);
    c.isFav = stReqInt(st, 10, "isFav");
    c.isLocked = stReqInt(st, 11, "isLocked");
    c.recentlyWatchedId = stReqInt(st, 12, "recentlyWatchedId");
    return c;
}

std::optional<LiveChannel> LiveChannel::fromJson(const QJsonObject &o, const QString &userid)
{
    return fromJson(QJsonFields(o), userid);
}

// Only the stream id decides whether the entry is kept. A channel without a name passes, with its
// name absent, whereas films and series need both. The favourite, lock and recently watched fields
// keep their initial values.
std::optional<LiveChannel> LiveChannel::fromJson(const JsonFields &o, const QString &userid)
{
    LiveChannel c;
    // Without its stream id a channel cannot be played or matched with its favourite copy.
    c.streamId = o.integer("stream_id");
    if (!c.streamId) return std::nullopt;
    c.userid = sharedPacked(userid);
    c.num = o.integer("num");
    c.name = o.packed("name");
    c.streamIcon = o.packed("stream_icon");
    c.epgChannelId = orIfAbsent(o.packed("epg_channel_id"), QString());
    c.tvArchive = o.integer("tv_archive");
    c.categoryId = internPacked(categoryOf(o));
    // A fresh channel starts with both categories equal. Where category_id was missing, both hold
    // the empty text that categoryOf gives.
    c.oldCategoryId = c.categoryId;
    return c;
}

ColumnMap LiveChannel::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("userid"), opt(userid));
    m.insert(QStringLiteral("num"), opt(num));
    m.insert(QStringLiteral("name"), opt(name));
    m.insert(QStringLiteral("streamId"), opt(streamId));
    m.insert(QStringLiteral("streamIcon"), opt(streamIcon));
    m.insert(QStringLiteral("epgChannelId"), opt(epgChannelId));
    m.insert(QStringLiteral("tvArchive"), opt(tvArchive));
    m.insert(QStringLiteral("categoryId"), opt(categoryId));
    // Written without opt(), as this field is required when the row is read back.
    m.insert(QStringLiteral("oldCategoryId"), oldCategoryId.toString());
    m.insert(QStringLiteral("isFav"), isFav);
    m.insert(QStringLiteral("isLocked"), isLocked);
    m.insert(QStringLiteral("recentlyWatchedId"), recentlyWatchedId);
    return m;
}

// Nothing here checks names: thirteen values go to columns 0 to 12 in the order of columns(). Each
// field's type picks the overload, so the optional ones can be bound as NULL and the plain numbers
// cannot.
void LiveChannel::bindTo(TableOps::BulkInsert &insert) const
{
    RowBinder(insert) << id << userid << num << name << streamId << streamIcon << epgChannelId << tvArchive
                      << categoryId << oldCategoryId << isFav << isLocked << recentlyWatchedId;
}

// Stricter than the channel's reader: the account, number, name, stream id and both categories
// must all be present, and one that is missing makes the whole row throw.
MovieModel MovieModel::fromMap(const SqlRow &row)
{
    MovieModel mv;
    mv.id = optInt(row, "id");
    mv.userid = sharedPacked(reqText(row, "userid"));
    mv.num = reqInt(row, "num");
    mv.name = reqText(row, "name");
    mv.streamId = reqInt(row, "streamId");
    mv.streamIcon = optText(row, "streamIcon");
    // Ratings, categories and file extensions take few different values over a long list, so they
    // are interned. Names, icons and dates added mostly differ and would only fill the cache.
    mv.rating = internPacked(optText(row, "rating"));
    mv.added = optText(row, "added");
    mv.categoryId = internPacked(reqText(row, "categoryId"));
    mv.oldCategoryId = internPacked(reqText(row, "oldCategoryId"));
    mv.containerExtension = internPacked(optText(row, "containerExtension"));
    mv.isFav = reqInt(row, "isFav");
    mv.isLocked = reqInt(row, "isLocked");
    mv.recentlyWatchedId = reqInt(row, "recentlyWatchedId");
    // The two playback figures have no required form: rowReal settles what a NULL or unusual value
    // gives, and stReal relies on the same function to match it.
    mv.recentlyWatched = rowReal(row.value(QStringLiteral("recentlyWatched")));
    mv.movielength = rowReal(row.value(QStringLiteral("movielength")));
    return mv;
}

// Sixteen columns, counted from 0 to 15 by fromStatement and bindTo. The positions are not those
// of a channel: isFav stands at 11 here and at 10 there, so indices cannot be copied from one
// reader to the other.
QString MovieModel::columns()
{
    return QStringLiteral("id,userid,num,name,streamId,streamIcon,rating,added,categoryId,oldCategoryId,"
                          "containerExtension,isFav,isLocked,recentlyWatchedId,recentlyWatched,movielength");
}

// Requires the same columns as fromMap, so a row that one reader refuses is refused by the other
// too.
MovieModel MovieModel::fromStatement(const SqlStatement &st)
{
    MovieModel mv;
    mv.id = stInt(st, 0);
    mv.userid = stReqPacked(st, 1, "userid", stInternPacked);
    mv.num = stReqInt(st, 2, "num");
    mv.name = stReqPacked(st, 3, "name", stPacked);
    mv.streamId = stReqInt(st, 4, "streamId");
    mv.streamIcon = stPacked(st, 5);
    mv.rating = stInternPacked(st, 6);
    mv.added = stPacked(st, 7);
    mv.categoryId = stReqPacked(st, 8, "categoryId", stInternPacked);
    mv.oldCategoryId = stReqPacked(st, 9, "oldCategoryId", stInternPacked);
    mv.containerExtension = stInternPacked(st, 10);
    mv.isFav = stReqInt(st, 11, "isFav");
    mv.isLocked = stReqInt(st, 12, "isLocked");
    mv.recentlyWatchedId = stReqInt(st, 13, "recentlyWatchedId");
    mv.recentlyWatched = stReal(st, 14);
    mv.movielength = stReal(st, 15);
    return mv;
}

std::optional<MovieModel> MovieModel::fromJson(const QJsonObject &o, const QString &userid)
{
    return fromJson(QJsonFields(o), userid);
}

// An entry needs both a name and a stream id; without either the film is dropped before a record
// is built. Other gaps are filled: a missing number becomes 0, a missing icon an empty text and a
// missing rating "0", while the date added and the extension may stay absent.
std::optional<MovieModel> MovieModel::fromJson(const JsonFields &o, const QString &userid)
{
    PackedText name = o.packed("name");
    const auto streamId = o.integer("stream_id");
    if (!name || !streamId) return std::nullopt;
    MovieModel mv;
    mv.userid = sharedPacked(userid);
    mv.num = o.integer("num").value_or(0);
    // The name was taken out before the check, so it can be moved here; the local must not be used
    // after this line.
    mv.name = std::move(name);
    mv.streamId = *streamId;
    mv.streamIcon = orIfAbsent(o.packed("stream_icon"), QString());
    mv.rating = internPacked(ratingOf(o));
    mv.added = o.packed("added");
    mv.categoryId = internPacked(categoryOf(o));
    mv.oldCategoryId = mv.categoryId;
    mv.containerExtension = internPacked(o.text("container_extension"));
    return mv;
}

ColumnMap MovieModel::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("userid"), userid.toString());
    m.insert(QStringLiteral("num"), num);
    m.insert(QStringLiteral("name"), name.toString());
    m.insert(QStringLiteral("streamId"), streamId);
    m.insert(QStringLiteral("streamIcon"), opt(streamIcon));
    m.insert(QStringLiteral("rating"), opt(rating));
    m.insert(QStringLiteral("added"), opt(added));
    m.insert(QStringLiteral("categoryId"), categoryId.toString());
    m.insert(QStringLiteral("oldCategoryId"), oldCategoryId.toString());
    m.insert(QStringLiteral("containerExtension"), opt(containerExtension));
    m.insert(QStringLiteral("isFav"), isFav);
    m.insert(QStringLiteral("isLocked"), isLocked);
    m.insert(QStringLiteral("recentlyWatchedId"), recentlyWatchedId);
    m.insert(QStringLiteral("recentlyWatched"), recentlyWatched);
    m.insert(QStringLiteral("movielength"), movielength);
    return m;
}

// Has to list the fields exactly as columns() does. Two neighbours of the same type, such as isFav
// and isLocked, could be swapped without any error from the compiler.
void MovieModel::bindTo(TableOps::BulkInsert &insert) const
{
    RowBinder(insert) << id << userid << num << name << streamId << streamIcon << rating << added
                      << categoryId << oldCategoryId << containerExtension << isFav << isLocked
                      << recentlyWatchedId << recentlyWatched << movielength;
}

// The category may be absent here, while a film's may not; the old category is required in both.
// The episode fields describe a position within the series and may be absent, except that a
// missing episode name becomes an empty text.
SeriesModel SeriesModel::fromMap(const SqlRow &row)
{
    SeriesModel s;
    s.id = optInt(row, "id");
    s.userid = sharedPacked(reqText(row, "userid"));
    s.num = reqInt(row, "num");
    s.name = reqText(row, "name");
    s.seriesId = reqInt(row, "seriesId");
    s.cover = optText(row, "cover");
    s.plot = optText(row, "plot");
    s.cast = optText(row, "cast");
    // Directors and genres recur across series and are interned; plot and cast are long and mostly
    // unique, so they are packed one by one.
    s.director = internPacked(optText(row, "director"));
    s.genre = internPacked(optText(row, "genre"));
    s.releaseDate = optText(row, "releaseDate");
    s.rating = internPacked(optText(row, "rating"));
    s.youtubeTrailer = optText(row, "youtubeTrailer");
    s.categoryId = internPacked(optText(row, "categoryId"));
    s.oldCategoryId = internPacked(reqText(row, "oldCategoryId"));
    s.isFav = reqInt(row, "isFav");
    s.isLocked = reqInt(row, "isLocked");
    // A text here, although Episode keeps its episodeId as an integer: comparing the two needs a
    // conversion.
    s.episodeId = optText(row, "episodeId");
    s.sesasonId = optInt(row, "sesasonId");
    s.episodeName = textOr(row, "episodeName");
    s.recentwatched = rowReal(row.value(QStringLiteral("recentwatched")));
    s.episodelength = rowReal(row.value(QStringLiteral("episodelength")));
    s.recentlyWatchedId = reqInt(row, "recentlyWatchedId");
    return s;
}

// Twenty-three columns, at positions 0 to 22. The quotes belong to the SQL alone: cast is still
// read at index 7, and fromMap looks it up without them.
QString SeriesModel::columns()
{
    // "cast" is a word of SQL: quoted.
    return QStringLiteral("id,userid,num,name,seriesId,cover,plot,\"cast\",director,genre,releaseDate,rating,"
                          "youtubeTrailer,categoryId,oldCategoryId,isFav,isLocked,episodeId,sesasonId,"
                          "episodeName,recentwatched,episodelength,recentlyWatchedId");
}

SeriesModel SeriesModel::fromStatement(const SqlStatement &st)
{
    SeriesModel s;
    s.id = stInt(st, 0);
    s.userid = stReqPacked(st, 1, "userid", stInternPacked);
    s.num = stReqInt(st, 2, "num");
    s.name = stReqPacked(st, 3, "name", stPacked);
    s.seriesId = stReqInt(st, 4, "seriesId");
    s.cover = stPacked(st, 5);
    s.plot = stPacked(st, 6);
    s.cast = stPacked(st, 7);
    s.director = stInternPacked(st, 8);
    s.genre = stInternPacked(st, 9);
    s.releaseDate = stPacked(st, 10);
    s.rating = stInternPacked(st, 11);
    s.youtubeTrailer = stPacked(st, 12);
    s.categoryId = stInternPacked(st, 13);
    s.oldCategoryId = stReqPacked(st, 14, "oldCategoryId", stInternPacked);
    s.isFav = stReqInt(st, 15, "isFav");
    s.isLocked = stReqInt(st, 16, "isLocked");
    s.episodeId = stPacked(st, 17);
    s.sesasonId = stInt(st, 18);
    // Gives the same empty text for a missing name that textOr gives in fromMap, so both readers
    // return equal records.
    s.episodeName = orIfAbsent(stPacked(st, 19), QString());
    s.recentwatched = stReal(st, 20);
    s.episodelength = stReal(st, 21);
    s.recentlyWatchedId = stReqInt(st, 22, "recentlyWatchedId");
    return s;
}

std::optional<SeriesModel> SeriesModel::fromJson(const QJsonObject &o, const QString &userid)
{
    return fromJson(QJsonFields(o), userid);
}

// A series is kept only with a name and a series id. The episode and watching fields are not part
// of the JSON entry and keep their initial values.
std::optional<SeriesModel> SeriesModel::fromJson(const JsonFields &o, const QString &userid)
{
    const auto name = o.text("name");
    const auto seriesId = o.integer("series_id");
    if (!name || !seriesId) return std::nullopt;
    // Stands in for a missing cast, director, genre or release date. It replaces absent values
    // only, so a director that is present but empty is not changed to "N/A". The plot and the
    // trailer may stay absent, and a missing cover becomes an empty text.
    const auto na = QStringLiteral("N/A");
    SeriesModel s;
    s.userid = sharedPacked(userid);
    s.num = o.integer("num").value_or(0);
    s.name = *name;
    s.seriesId = *seriesId;
    s.cover = orIfAbsent(o.packed("cover"), QString());
    s.plot = o.packed("plot");
    s.cast = orIfAbsent(o.packed("cast"), na);
    s.director = internPacked(o.text("director").value_or(na));
    s.genre = internPacked(o.text("genre").value_or(na));
    s.releaseDate = orIfAbsent(o.packed("releaseDate"), na);
    s.rating = internPacked(ratingOf(o));
    s.youtubeTrailer = o.packed("youtube_trailer");
    s.categoryId = internPacked(categoryOf(o));
    s.oldCategoryId = s.categoryId;
    return s;
}

ColumnMap SeriesModel::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("userid"), userid.toString());
    m.insert(QStringLiteral("num"), num);
    m.insert(QStringLiteral("name"), name.toString());
    m.insert(QStringLiteral("seriesId"), seriesId);
    m.insert(QStringLiteral("cover"), opt(cover));
    m.insert(QStringLiteral("plot"), opt(plot));
    m.insert(QStringLiteral("cast"), opt(cast));
    m.insert(QStringLiteral("director"), opt(director));
    m.insert(QStringLiteral("genre"), opt(genre));
    m.insert(QStringLiteral("releaseDate"), opt(releaseDate));
    m.insert(QStringLiteral("rating"), opt(rating));
    m.insert(QStringLiteral("youtubeTrailer"), opt(youtubeTrailer));
    m.insert(QStringLiteral("categoryId"), opt(categoryId));
    m.insert(QStringLiteral("oldCategoryId"), oldCategoryId.toString());
    m.insert(QStringLiteral("isFav"), isFav);
    m.insert(QStringLiteral("isLocked"), isLocked);
    m.insert(QStringLiteral("episodeId"), opt(episodeId));
    m.insert(QStringLiteral("sesasonId"), opt(sesasonId));
    m.insert(QStringLiteral("episodeName"), episodeName.toString());
    m.insert(QStringLiteral("recentwatched"), recentwatched);
    m.insert(QStringLiteral("episodelength"), episodelength);
    m.insert(QStringLiteral("recentlyWatchedId"), recentlyWatchedId);
    return m;
}

// All twenty-three values follow columns(), from id at 0 to recentlyWatchedId at 22. The texts,
// optional numbers, whole numbers and doubles each reach their own overload, so changing a field's
// type in the record can change how it is bound.
void SeriesModel::bindTo(TableOps::BulkInsert &insert) const
{
    RowBinder(insert) << id << userid << num << name << seriesId << cover << plot << cast << director << genre
                      << releaseDate << rating << youtubeTrailer << categoryId << oldCategoryId << isFav
                      << isLocked << episodeId << sesasonId << episodeName << recentwatched << episodelength
                      << recentlyWatchedId;
}

// Season, title and extension must be present, whereas the ids, the account and the picture may be
// missing. The column is spelled "containerExtention", unlike the JSON key "container_extension"
// that fromJson reads.
Episode Episode::fromMap(const SqlRow &row)
{
    Episode e;
    e.id = optInt(row, "id");
    e.seriesId = optInt(row, "seriesId");
    e.episodeId = optInt(row, "episodeId");
    e.userid = optText(row, "userid");
    e.season = reqInt(row, "season");
    e.title = reqText(row, "title");
    e.containerExtention = reqText(row, "containerExtention");
    e.movieImage = optText(row, "movieImage");
    e.recentWatched = rowReal(row.value(QStringLiteral("recentWatched")));
    e.episodeLength = rowReal(row.value(QStringLiteral("episodeLength")));
    return e;
}

// The series and the account come from the caller and are not looked for in the entry. Unlike
// films and series, an episode is never dropped: a missing id or season becomes 0 and missing
// texts become empty, so callers that need a real id have to check for 0.
Episode Episode::fromJson(const QJsonObject &o, qint64 seriesId, const QString &userid)
{
    Episode e;
    e.seriesId = seriesId;
    e.userid = userid;
    // The entry's "id" is the episode's own number and goes to episodeId; the field named id is
    // left unset here and is filled from the table's column by fromMap.
    e.episodeId = jsonInt(o.value(QLatin1String("id"))).value_or(0);
    e.season = jsonInt(o.value(QLatin1String("season"))).value_or(0);
    e.title = jsonText(o.value(QLatin1String("title"))).value_or(QString());
    e.containerExtention = jsonText(o.value(QLatin1String("container_extension"))).value_or(QString());
    const QJsonValue info = o.value(QLatin1String("info"));
    // The picture sits one level down. When "info" is null, a list or absent, the picture becomes
    // an empty text and not an absent one, the same as when the object has no "movie_image".
    e.movieImage = info.isObject()
        ? jsonText(info.toObject().value(QLatin1String("movie_image"))).value_or(QString())
        : QString();
    return e;
}

ColumnMap Episode::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("seriesId"), opt(seriesId));
    m.insert(QStringLiteral("episodeId"), opt(episodeId));
    m.insert(QStringLiteral("userid"), opt(userid));
    m.insert(QStringLiteral("season"), season);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("containerExtention"), containerExtention);
    m.insert(QStringLiteral("movieImage"), opt(movieImage));
    m.insert(QStringLiteral("recentWatched"), recentWatched);
    m.insert(QStringLiteral("episodeLength"), episodeLength);
    return m;
}

// Writes a fixed width down to the milliseconds, so half past six in the evening ends in
// "18:30:00.000" and, for four-digit years, sorting the texts sorts the times. No offset from UTC
// is written, and parseTime takes a text without one as local time.
QString Epg::timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Tries the text as it stands first. Only if that fails are the outer blanks removed and the blank
// between date and time turned into the "T" of the ISO form; trimming has to come first, or outer
// blanks would become a "T" as well. A text that fits neither way gives an invalid time, which the
// caller has to test for.
QDateTime Epg::parseTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) {
        QString iso = text.trimmed();
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    }
    return t;
}

Epg Epg::fromMap(const SqlRow &row)
{
    Epg e;
    e.id = optInt(row, "id");
    e.userid = textOr(row, "userid");
    e.channel = textOr(row, "channel");
    e.start = parseTime(textOr(row, "start"));
    e.stop = parseTime(textOr(row, "stop"));
    // A missing time arrives here as an empty text and is invalid too. A guide entry needs both
    // ends to be placed, so one bad time throws for the row, whereas a missing account or channel
    // only becomes empty.
    if (!e.start.isValid() || !e.stop.isValid()) fail(QStringLiteral("a guide row has an unreadable time"));
    e.title = optText(row, "title");
    e.desc = optText(row, "desc");
    return e;
}

ColumnMap Epg::toMap() const
{
    ColumnMap m;
    m.insert(QStringLiteral("id"), opt(id));
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("channel"), channel);
    // Times leave as text made by timeText, the form that parseTime can read again. An invalid
    // time would become an empty text, which fromMap refuses, so start and stop have to be valid
    // before storing.
    m.insert(QStringLiteral("start"), timeText(start));
    m.insert(QStringLiteral("stop"), timeText(stop));
    m.insert(QStringLiteral("desc"), opt(desc));
    m.insert(QStringLiteral("title"), opt(title));
    return m;
}

// Every field may stay absent and no entry is refused. The start, the end and both timestamps are
// kept as texts, without parsing or checking, so whoever calculates with them has to convert them
// first.
Catchup Catchup::fromJson(const QJsonObject &o)
{
    Catchup c;
    c.id = jsonText(o.value(QLatin1String("id")));
    c.epgEntryId = jsonText(o.value(QLatin1String("epg_id")));
    c.title = jsonText(o.value(QLatin1String("title")));
    c.lang = jsonText(o.value(QLatin1String("lang")));
    c.start = jsonText(o.value(QLatin1String("start")));
    c.end = jsonText(o.value(QLatin1String("end")));
    c.description = jsonText(o.value(QLatin1String("description")));
    c.channelId = jsonText(o.value(QLatin1String("channel_id")));
    c.startTimestamp = jsonText(o.value(QLatin1String("start_timestamp")));
    c.stopTimestamp = jsonText(o.value(QLatin1String("stop_timestamp")));
    c.nowPlaying = jsonInt(o.value(QLatin1String("now_playing")));
    c.hasArchive = jsonInt(o.value(QLatin1String("has_archive")));
    return c;
}

QJsonObject Catchup::toJson() const
{
    // An absent value is written as an explicit null, so the object always has all twelve keys,
    // and fromJson finds under each the name it reads.
    auto v = [](const OptText &t) { return t ? QJsonValue(*t) : QJsonValue(QJsonValue::Null); };
    auto n = [](const OptInt &t) { return t ? QJsonValue(qint64(*t)) : QJsonValue(QJsonValue::Null); };
    QJsonObject o;
    o.insert(QStringLiteral("id"), v(id));
    o.insert(QStringLiteral("epg_id"), v(epgEntryId));
    o.insert(QStringLiteral("title"), v(title));
    o.insert(QStringLiteral("lang"), v(lang));
    o.insert(QStringLiteral("start"), v(start));
    o.insert(QStringLiteral("end"), v(end));
    o.insert(QStringLiteral("description"), v(description));
    o.insert(QStringLiteral("channel_id"), v(channelId));
    o.insert(QStringLiteral("start_timestamp"), v(startTimestamp));
    o.insert(QStringLiteral("stop_timestamp"), v(stopTimestamp));
    o.insert(QStringLiteral("now_playing"), n(nowPlaying));
    o.insert(QStringLiteral("has_archive"), n(hasArchive));
    return o;
}
