#pragma once

#include "db/sqlite_db.h"
#include "records/packed_int.h"
#include "records/packed_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A row or server object that cannot be turned into its record (a required value missing or unreadable).
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace TableOps {
class BulkInsert;
}

using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;

// ---------------------------------------------------------------------------------------------------
// Accounts

// One account: the server's "user_info" object and a row of USERS_INFO.
struct UserInfo
{
    OptText recordid;
    OptText nickName;
    OptText username;
    OptText password;
    OptText message;
    OptInt auth;
    OptText status;
    OptText expDate;
    OptText isTrial;
    OptText activeCons;
    OptText createdAt;
    OptText maxConnections;
    qint64 isLogedin = 0;
    qint64 ism3u = 0;
    QString liveUpdateInDays = QStringLiteral("24");
    QString movieUpdateInDays = QStringLiteral("24");
    QString seriesUpdateInDays = QStringLiteral("24");
    QString liveLastUpdates;
    QString movieLastUpdate;
    QString seriesLastUpdated;
    qint64 liveplayer = 0;
    qint64 movieplayer = 0;
    qint64 seriesplayer = 0;
    qint64 multiscreenplayer = 0;
    qint64 m3uplayer = 0;

    static UserInfo fromJson(const QJsonObject &o);
    static UserInfo fromMap(const SqlRow &row);
    // All 25 columns in table order (the password as held in memory: plain).
    [[nodiscard]] ColumnMap toMap() const;
    [[nodiscard]] QJsonObject toJson() const;
};

// The server facts of one account: the reply's "server_info" object and a row of SERVER_INFO.
struct ServerInfo
{
    OptText recordid;
    OptText serverurl;
    OptText url;
    OptText port;
    OptText httpsPort;
    OptText serverProtocol;
    OptText rtmpPort;
    OptText timezone;
    OptInt timestampNow;
    OptText timeNow;

    static ServerInfo fromJson(const QJsonObject &o);
    static ServerInfo fromMap(const SqlRow &row);
    [[nodiscard]] ColumnMap toMap() const;
    [[nodiscard]] QJsonObject toJson() const;
};

// The parsed login reply.
struct UserModel
{
    std::optional<UserInfo> userInfo;
    std::optional<ServerInfo> serverInfo;

    static UserModel fromJson(const QJsonObject &o);
    [[nodiscard]] QJsonObject toJson() const;
};

// The account key: user name and server address, both trimmed, joined with nothing between them.
QString accountKey(const QString &userName, const QString &serverAddress);

// One row of EPG_SOURCE.
struct EpgSource
{
    OptInt id;
    QString userid;
    qint64 isDefault = 0;
    qint64 inBuilt = 0;
    QString sourceName;
    QString sourceUrl;
    QString lastUpdate;

    static EpgSource fromMap(const SqlRow &row);
    [[nodiscard]] ColumnMap toMap() const;
};

// ---------------------------------------------------------------------------------------------------
// Catalogue

// A server object as the record readers see it, whichever JSON reader decoded it (QJsonDocument for
// small replies, simdjson for catalogue lists of tens of megabytes). Both follow the tolerant rules of
// Values: a text field accepts a number (its plain text form), an integer field a text holding a decimal
// integer; any other value reads as absent.
class JsonFields
{
public:
    virtual ~JsonFields() = default;
    [[nodiscard]] virtual std::optional<QString> text(const char *key) const = 0;
    [[nodiscard]] virtual std::optional<qint64> integer(const char *key) const = 0;
    // The same text, packed (a reader that holds UTF-8 packs it without a QString on the way).
    [[nodiscard]] virtual PackedText packed(const char *key) const { return text(key); }
};

class QJsonFields final : public JsonFields
{
public:
    explicit QJsonFields(const QJsonObject &o)
        : m_o(o)
    { }
    [[nodiscard]] std::optional<QString> text(const char *key) const override;
    [[nodiscard]] std::optional<qint64> integer(const char *key) const override;

private:
    const QJsonObject &m_o;
};

// LIVE_CATEGORY, MOVIES_CATEGORY and SERIES_CATEGORY rows share one shape.
struct CategoryRecord
{
    OptInt id;
    OptText userid;
    OptText categoryId;
    OptText categoryName;
    OptInt parentId;
    qint64 isLocked = 0;
    qint64 totalChannel = 0;

    static CategoryRecord fromMap(const SqlRow &row);
    // From a server category object: "category_id", "category_name", "parent_id".
    static CategoryRecord fromJson(const QJsonObject &o);
    static CategoryRecord fromJson(const JsonFields &o);
    [[nodiscard]] ColumnMap toMap() const;
};
struct LiveCategory : CategoryRecord
{
    static LiveCategory fromMap(const SqlRow &row) { return { CategoryRecord::fromMap(row) }; }
};
struct MovieCategory : CategoryRecord
{
    static MovieCategory fromMap(const SqlRow &row) { return { CategoryRecord::fromMap(row) }; }
};
struct SeriesCategory : CategoryRecord
{
    static SeriesCategory fromMap(const SqlRow &row) { return { CategoryRecord::fromMap(row) }; }
};

struct LiveChannel
{
    // Packed: a provider's 200,000 channels are held while the live screen is open.
    PackedInt id;
    PackedText userid;
    PackedInt num;
    PackedText name;
    PackedInt streamId;
    PackedText streamIcon;
    PackedText epgChannelId = QString();
    PackedInt tvArchive;
    PackedText categoryId;
    PackedText oldCategoryId = QString(); // never absent
    qint64 isFav = 0;
    qint64 isLocked = 0;
    qint64 recentlyWatchedId = 0;

    static LiveChannel fromMap(const SqlRow &row);
    // The same from a statement selecting `columns()` in that order (200,000 channels: no map and no
    // QVariant per value).
    static QString columns();
    static LiveChannel fromStatement(const SqlStatement &st);
    // From a "get_live_streams" object; nullopt when the object cannot be used (no stream id).
    static std::optional<LiveChannel> fromJson(const QJsonObject &o, const QString &userid);
    static std::optional<LiveChannel> fromJson(const JsonFields &o, const QString &userid);
    [[nodiscard]] ColumnMap toMap() const;
    // The values of toMap() in its order, bound for the next step of an insert of its columns.
    void bindTo(TableOps::BulkInsert &insert) const;
};

struct MovieModel
{
    // Packed: a provider's 100,000 movies are held for the movies screen and its searches.
    PackedInt id;
    PackedText userid = QString(); // never absent, as the name and category ids
    qint64 num = 0;
    PackedText name = QString();
    qint64 streamId = 0;
    PackedText streamIcon;
    PackedText rating;
    PackedText added;
    PackedText categoryId = QString();
    PackedText oldCategoryId = QString();
    PackedText containerExtension;
    qint64 isFav = 0;
    qint64 isLocked = 0;
    qint64 recentlyWatchedId = 0;
    double recentlyWatched = 0;
    double movielength = 0;

    static MovieModel fromMap(const SqlRow &row);
    // The same from a statement selecting `columns()` in that order, with no map and no QVariant per
    // value on the common path: a catalogue of 100,000 movies is read this way.
    static QString columns();
    static MovieModel fromStatement(const SqlStatement &st);
    // nullopt for an object that cannot be used (name null or absent, no stream id).
    static std::optional<MovieModel> fromJson(const QJsonObject &o, const QString &userid);
    static std::optional<MovieModel> fromJson(const JsonFields &o, const QString &userid);
    [[nodiscard]] ColumnMap toMap() const;
    // The values of toMap() in its order, bound for the next step of an insert of its columns.
    void bindTo(TableOps::BulkInsert &insert) const;
};

struct SeriesModel
{
    // Packed, as the other catalogue records.
    PackedInt id;
    PackedText userid = QString(); // never absent, as the name, the old category id and episode name
    qint64 num = 0;
    PackedText name = QString();
    qint64 seriesId = 0;
    PackedText cover;
    PackedText plot;
    PackedText cast;
    PackedText director; // these repeat: shared
    PackedText genre;
    PackedText releaseDate;
    PackedText rating;
    PackedText youtubeTrailer;
    PackedText categoryId;
    PackedText oldCategoryId = QString();
    qint64 isFav = 0;
    qint64 isLocked = 0;
    PackedText episodeId;
    PackedInt sesasonId;
    PackedText episodeName = QString();
    double recentwatched = 0;
    double episodelength = 0;
    qint64 recentlyWatchedId = 0;

    static SeriesModel fromMap(const SqlRow &row);
    // The same from a statement selecting `columns()` in that order (big catalogues).
    static QString columns();
    static SeriesModel fromStatement(const SqlStatement &st);
    // nullopt for an object that cannot be used (name null or absent, no series id).
    static std::optional<SeriesModel> fromJson(const QJsonObject &o, const QString &userid);
    static std::optional<SeriesModel> fromJson(const JsonFields &o, const QString &userid);
    [[nodiscard]] ColumnMap toMap() const;
    // The values of toMap() in its order, bound for the next step of an insert of its columns.
    void bindTo(TableOps::BulkInsert &insert) const;
};

struct Episode
{
    OptInt id;
    OptInt seriesId = 0;
    OptInt episodeId;
    OptText userid;
    qint64 season = 0;
    QString title;
    QString containerExtention;
    OptText movieImage;
    double recentWatched = 0;
    double episodeLength = 0;

    static Episode fromMap(const SqlRow &row);
    // One episode object of a "get_series_info" reply.
    static Episode fromJson(const QJsonObject &o, qint64 seriesId, const QString &userid);
    [[nodiscard]] ColumnMap toMap() const;
};

// One programme of the guide. Times are local date-times.
struct Epg
{
    OptInt id;
    QString userid;
    QString channel;
    QDateTime start;
    QDateTime stop;
    OptText title;
    OptText desc;

    static Epg fromMap(const SqlRow &row);
    [[nodiscard]] ColumnMap toMap() const;
    // "yyyy-MM-dd HH:mm:ss.zzz": the stored text form of a guide time.
    static QString timeText(const QDateTime &t);
    static QDateTime parseTime(const QString &text);
};

// One entry of a channel's archive listing ("epg_listings"). Never stored.
struct Catchup
{
    OptText id;
    OptText epgEntryId;
    OptText title;
    OptText lang;
    OptText start;
    OptText end;
    OptText description;
    OptText channelId;
    OptText startTimestamp;
    OptText stopTimestamp;
    OptInt nowPlaying;
    OptInt hasArchive;

    static Catchup fromJson(const QJsonObject &o);
    [[nodiscard]] QJsonObject toJson() const;
};

// One line of the show list of an archive day. Never stored.
struct Show
{
    QString start;
    QString end;
    QString title;
    QString timeRange;
};
