// The catalogue records: reading server objects (through both JSON readers), the stored form, and the
// guide's time conversions. Runs in the Europe/Paris zone (UTC+1, +2 in summer).
#include "catalogue/catalogue_json.h"
#include "catalogue/catalogue_store.h"
#include "catalogue_fixture.h"
#include "db/schema.h"
#include "guide/epg_guide.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace CatalogueFixture;

namespace {

// Parses one literal into an object. QJsonDocument answers malformed text with an empty object
// instead of an error, so a slip in a test literal shows up as an unusable or empty record, not as
// a parse failure here.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The same object read by QJsonDocument and by the simdjson list reader must give the same record.
template<typename Record>
void compareReaders(const std::optional<Record> &viaQt, const CatalogueJson::Decoded<Record> &viaSimd)
{
    // The check macros return from this helper alone, so after a failure here the calling test
    // still runs on to its own checks.
    QVERIFY(viaSimd.ok);
    // The list always holds one item, so the counts mirror the Qt verdict: a usable record means
    // one item and none skipped, an unusable one means no items and one skipped. A refused item
    // must not make the whole list fail.
    QCOMPARE(viaSimd.items.size(), viaQt ? 1 : 0);
    QCOMPARE(viaSimd.skipped, viaQt ? 0 : 1);
    // Compares all column values in order, which covers columns the calling tests never name. The
    // tests can then check the Qt record alone against the expected values.
    if (viaQt) QCOMPARE(viaSimd.items.first().toMap().values(), viaQt->toMap().values());
}

// Wraps one object as a server list, so {"num":1} becomes [{"num":1}], the shape the list readers
// take.
QByteArray list(const QByteArray &item)
{
    return QByteArray("[") + item + "]";
}

// The user id given to the records made here. Rows are read back by this same value, so a record
// whose userid is left unset would not be found under it.
const QString kUser = QStringLiteral("demohttp://127.0.0.1:1");

// Records written straight into the insert must store what their column maps store, null for null and
// empty text for an empty text.
template<typename Record> void compareWrites(const QString &table, const QList<Record> &records)
{
    // Index 0 holds the rows written through toMap(), the reference; index 1 holds those written
    // straight into the insert.
    std::vector<QVariantMap> stored[2];
    for (int way = 0; way < 2; ++way) {
        // A new in-memory database for each way, so row numbers start afresh in both and the id
        // column can be compared like the others.
        SqliteDb db(QStringLiteral(":memory:"));
        Schema::create(db);
        if (way == 0) {
            TableOps::insertAll(db, table, [&](const TableOps::RowSink &sink) {
                for (const Record &r : records)
                    sink(r.toMap());
            });
        } else {
            // The direct way: writerOf() hands the records over without a column map in between.
            // Its rows must match what the branch above stored.
            CatalogueStore::replace(db, table, kUser, false, CatalogueStore::writerOf(records), {});
        }
        // Both ways insert in list order into an empty table, so sorting by id puts the same
        // record at the same index in both results.
        for (const SqlRow &row : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)))
            stored[way].push_back(row.toVariantMap());
    }
    // Checked before the loop, which indexes stored[1] with a counter bounded by stored[0].
    QCOMPARE(stored[1].size(), size_t(records.size()));
    for (size_t i = 0; i < stored[0].size(); ++i) {
        for (auto it = stored[0][i].cbegin(); it != stored[0][i].cend(); ++it) {
            // A column missing from the second result gives an invalid variant here and so fails
            // the type check below, unless the first result holds NULL there too.
            const QVariant other = stored[1][i].value(it.key());
            // The type is compared as well as the value because QVariant calls an integer 7 and a
            // real 7.0 equal. Without this line a number stored in another storage class would
            // pass.
            QCOMPARE(other.typeId(), it.value().typeId());
            QCOMPARE(other, it.value());
        }
    }
}

} // namespace

// Most slots come as a pair: the _data slot fills a table and Qt Test calls the slot of the same
// name once per row. Tests that go through DbHelper first ask for a fresh database under a name of
// their own, so they do not depend on rows left by another test. The writer comparison uses
// in-memory databases, and the remaining tests need none.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows that are not usable still have to fill all eight columns. Their zeros and empty texts
    // are placeholders: movieFromServer() returns before it looks at them.
    void movieFromServer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        // Qt Test checks each streamed value against its column's type, hence qint64(1) in the
        // rows where a bare 1 would be an int and be rejected.
        QTest::addColumn<qint64>("num");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("streamId");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("streamIcon");

        // The raw string needs the J delimiter because the name ends in )" and would close a plain
        // R"( literal early. The escaped slashes in the icon address must come out as ordinary
        // ones.
        QTest::newRow("plain") << QByteArray(
            R"J({"num":1,"name":"Alpha (2001)","stream_id":10,"stream_icon":"http:\/\/x\/a.png","rating":"7.1","added":"1500000000","category_id":"5","container_extension":"mkv"})J")
                               << true << qint64(1) << "Alpha (2001)" << qint64(10) << "7.1"
                               << "5"
                               << "http://x/a.png";
        // A numeric rating becomes its text, 7.5 to "7.5". The icon and category are not sent and
        // must read as empty text.
        QTest::newRow("rating number") << QByteArray(R"({"num":2,"name":"B","stream_id":11,"rating":7.5})")
                                       << true << qint64(2) << "B" << qint64(11) << "7.5"
                                       << ""
                                       << "";
        // An empty rating reads as "0", the same as a null or an absent one in the next two rows.
        QTest::newRow("rating empty") << QByteArray(R"({"num":2,"name":"B","stream_id":11,"rating":""})")
                                      << true << qint64(2) << "B" << qint64(11) << "0"
                                      << ""
                                      << "";
        QTest::newRow("rating null") << QByteArray(R"({"num":2,"name":"B","stream_id":11,"rating":null})")
                                     << true << qint64(2) << "B" << qint64(11) << "0"
                                     << ""
                                     << "";
        QTest::newRow("rating absent") << QByteArray(R"({"num":2,"name":"B","stream_id":11})") << true
                                       << qint64(2) << "B" << qint64(11) << "0"
                                       << ""
                                       << "";
        // Numbers sent as text are accepted, with blanks around them ignored: " 77 " gives 77.
        QTest::newRow("integers as text")
            << QByteArray(R"({"num":"12","name":"C","stream_id":" 77 ","category_id":"4"})") << true
            << qint64(12) << "C" << qint64(77) << "0"
            << "4"
            << "";
        // The opposite mix: numbers where text is expected. They are written without a decimal
        // part, so 2012 becomes "2012" and a rating of 8 becomes "8", not "8.0".
        QTest::newRow("texts as numbers")
            << QByteArray(R"({"num":3,"name":2012,"stream_id":12,"category_id":3,"rating":8})") << true
            << qint64(3) << "2012" << qint64(12) << "8"
            << "3"
            << "";
        QTest::newRow("icon and category null")
            << QByteArray(R"({"num":4,"name":"D","stream_id":13,"stream_icon":null,"category_id":null})")
            << true << qint64(4) << "D" << qint64(13) << "0"
            << ""
            << "";
        // A movie needs a name, so null makes the whole record unusable. Live channels differ:
        // there a null name is kept.
        QTest::newRow("name null") << QByteArray(R"({"num":5,"name":null,"stream_id":14})") << false
                                   << qint64(0) << "" << qint64(0) << ""
                                   << ""
                                   << "";
        QTest::newRow("name absent") << QByteArray(R"({"num":5,"stream_id":14})") << false << qint64(0) << ""
                                     << qint64(0) << ""
                                     << ""
                                     << "";
        // Text is accepted for an integer if it holds a number. "abc" does not, and since the
        // stream id is required the record is refused instead of getting id 0.
        QTest::newRow("stream id not a number") << QByteArray(R"({"num":5,"name":"E","stream_id":"abc"})")
                                                << false << qint64(0) << "" << qint64(0) << ""
                                                << ""
                                                << "";
        // A fraction is not cut down to 14: that would point at another stream, so the record is
        // refused.
        QTest::newRow("stream id with a fraction") << QByteArray(R"({"num":5,"name":"E","stream_id":14.5})")
                                                   << false << qint64(0) << "" << qint64(0) << ""
                                                   << ""
                                                   << "";
        // Numbers are turned into text for a name, but an object is not; the record counts as
        // having no usable name.
        QTest::newRow("name an object") << QByteArray(R"({"num":5,"name":{"en":"E"},"stream_id":14})")
                                        << false << qint64(0) << "" << qint64(0) << ""
                                        << ""
                                        << "";
    }

    // Sends one JSON object through both readers, then checks the Qt record against the row. Since
    // compareReaders() has already matched all columns, the expected values hold for the list
    // reader too.
    void movieFromServer()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        const auto viaQt = MovieModel::fromJson(object(json), kUser);
        // Done before the early return below, so unusable rows also go through the list reader and
        // must be counted there as skipped.
        compareReaders(viaQt, CatalogueJson::movies(list(json), kUser));
        QCOMPARE(viaQt.has_value(), usable);
        // Past this point viaQt is dereferenced, which needs a value in it.
        if (!usable) return;
        QFETCH(qint64, num);
        QFETCH(QString, name);
        QFETCH(qint64, streamId);
        QFETCH(QString, rating);
        QFETCH(QString, categoryId);
        QFETCH(QString, streamIcon);
        QCOMPARE(viaQt->num, num);
        QCOMPARE(viaQt->name, name);
        QCOMPARE(viaQt->streamId, streamId);
        // Compared as an optional, so a missing rating must be a present "0" and not an absent
        // value.
        QCOMPARE(viaQt->rating, OptText(rating));
        QCOMPARE(viaQt->categoryId, categoryId);
        // A newly read record starts with both category fields equal.
        QCOMPARE(viaQt->oldCategoryId, categoryId);
        // For rows without an icon this expects a present empty text; an absent value would not be
        // equal to it.
        QCOMPARE(viaQt->streamIcon, OptText(streamIcon));
        QCOMPARE(viaQt->userid, kUser);
    }

    void seriesFromServer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        // The position in this list is the only link to the field, so the order must stay the same
        // as that of the list built in seriesFromServer().
        QTest::addColumn<QStringList>(
            "texts"); // cover, plot (or <none>), cast, director, genre, releaseDate, rating, categoryId

        // A marker that makes an absent value visible in a list of plain strings and keeps it
        // apart from an empty text.
        const QString none = QStringLiteral("<none>");
        // The trailer is sent here but has no place in the expected list; it is covered by the
        // comparison of the two readers alone.
        QTest::newRow("complete") << QByteArray(
            R"({"num":1,"name":"S","series_id":7,"cover":"c.jpg","plot":"p","cast":"a, b","director":"d","genre":"g","releaseDate":"2001-01-01","rating":"6","youtube_trailer":"yt","category_id":"9"})")
                                  << true
                                  << QStringList { "c.jpg", "p", "a, b", "d", "g", "2001-01-01", "6", "9" };
        // Missing details fall back in three ways: cover and category to empty text, plot to
        // absent, and cast, director, genre and release date to "N/A". The rating becomes "0" as
        // for movies.
        QTest::newRow("details absent") << QByteArray(R"({"num":1,"name":"S","series_id":7})") << true
                                        << QStringList { "", none, "N/A", "N/A", "N/A", "N/A", "0", "" };
        // An explicit null must give the same result as a detail that was not sent, so the
        // expected list equals that of the row above.
        QTest::newRow("details null") << QByteArray(
            R"({"num":1,"name":"S","series_id":7,"cover":null,"plot":null,"cast":null,"director":null,"genre":null,"releaseDate":null,"rating":null,"category_id":null})")
                                      << true
                                      << QStringList { "", none, "N/A", "N/A", "N/A", "N/A", "0", "" };
        QTest::newRow("series id as text")
            << QByteArray(R"({"num":"2","name":"S","series_id":"8","rating":4.5})") << true
            << QStringList { "", none, "N/A", "N/A", "N/A", "N/A", "4.5", "" };
        // The empty list is never compared; an unusable row ends the test before that.
        QTest::newRow("name null") << QByteArray(R"({"num":1,"name":null,"series_id":7})") << false
                                   << QStringList();
        QTest::newRow("no series id") << QByteArray(R"({"num":1,"name":"S"})") << false << QStringList();
    }

    // Collects the optional fields as strings in the order of the expected list, so one comparison
    // covers all eight and a failure shows which position differs.
    void seriesFromServer()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QFETCH(QStringList, texts);
        const auto viaQt = SeriesModel::fromJson(object(json), kUser);
        compareReaders(viaQt, CatalogueJson::series(list(json), kUser));
        QCOMPARE(viaQt.has_value(), usable);
        if (!usable) return;
        const SeriesModel &s = *viaQt;
        const QStringList got { s.cover.value_or("<none>"), s.plot.value_or("<none>"),
            s.cast.value_or("<none>"), s.director.value_or("<none>"), s.genre.value_or("<none>"),
            s.releaseDate.value_or("<none>"), s.rating.value_or("<none>"), s.categoryId.value_or("<none>") };
        QCOMPARE(got, texts);
        // Dereferencing is fine here: no row expects the marker for the category, so the
        // comparison above has already shown that it holds a value.
        QCOMPARE(s.oldCategoryId, *s.categoryId);
        QCOMPARE(s.userid, kUser);
        // The row number belongs to the database, so a record fresh from the server must not have
        // one.
        QVERIFY(!s.id);
    }

    void channelFromServer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        // A list of variants, because an invalid QVariant() can stand for a column that must be
        // NULL, apart from 0 and from an empty text.
        QTest::addColumn<QVariantList>("values"); // num, name, streamId, epgChannelId, tvArchive, categoryId

        QTest::newRow("plain") << QByteArray(
            R"({"num":1,"name":"One","stream_id":5,"stream_icon":"i","epg_channel_id":"one.tv","tv_archive":1,"category_id":"2"})")
                               << true << QVariantList { 1, "One", 5, "one.tv", 1, "2" };
        // Two missing values end differently: the guide id becomes an empty text while the archive
        // flag, not sent here, stays NULL.
        QTest::newRow("guide id null")
            << QByteArray(R"({"num":1,"name":"One","stream_id":5,"epg_channel_id":null})") << true
            << QVariantList { 1, "One", 5, "", QVariant(), "" };
        // Unlike a movie or a series, a channel with a null name is still usable and keeps the
        // name as NULL.
        QTest::newRow("name null is kept")
            << QByteArray(R"({"num":1,"name":null,"stream_id":5,"category_id":null})") << true
            << QVariantList { 1, QVariant(), 5, "", QVariant(), "" };
        // The archive flag "0" must become the value 0, not NULL: zero sent by the server is
        // different from nothing sent.
        QTest::newRow("texts for integers")
            << QByteArray(R"({"num":"3","name":"Three","stream_id":"6","tv_archive":"0","category_id":12})")
            << true << QVariantList { 3, "Three", 6, "", 0, "12" };
        // The stream id is what a channel cannot do without; missing and null are refused alike.
        QTest::newRow("no stream id") << QByteArray(R"({"num":1,"name":"One"})") << false << QVariantList();
        QTest::newRow("stream id null")
            << QByteArray(R"({"num":1,"name":"One","stream_id":null})") << false << QVariantList();
    }

    void channelFromServer()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QFETCH(QVariantList, values);
        const auto viaQt = LiveChannel::fromJson(object(json), kUser);
        compareReaders(viaQt, CatalogueJson::liveChannels(list(json), kUser));
        QCOMPARE(viaQt.has_value(), usable);
        if (!usable) return;
        // Read through the column map, so the test also checks that each field lands under the
        // right column name.
        const ColumnMap m = viaQt->toMap();
        const QVariantList got { m.value("num"), m.value("name"), m.value("streamId"),
            m.value("epgChannelId"), m.value("tvArchive"), m.value("categoryId") };
        QCOMPARE(got.size(), values.size());
        for (int i = 0; i < got.size(); ++i) {
            // Validity is compared first because an invalid variant and an empty text both give ""
            // from toString(), and the next check could not tell them apart.
            QCOMPARE(got.at(i).isValid(), values.at(i).isValid());
            // Compared as text so that the plain int literals in the rows match whatever integer
            // type the map holds.
            if (values.at(i).isValid()) QCOMPARE(got.at(i).toString(), values.at(i).toString());
        }
        QCOMPARE(viaQt->oldCategoryId, *viaQt->categoryId);
    }

    // Category reading returns a plain record, not an optional, so compareReaders() does not fit
    // and the two readers are compared by hand. The id sent as the number 3 must become text, the
    // parent sent as the text "0" must become an integer.
    void categoryFromServer()
    {
        const QByteArray json = R"({"category_id":3,"category_name":"News","parent_id":"0"})";
        const CategoryRecord viaQt = CategoryRecord::fromJson(object(json));
        const auto viaSimd = CatalogueJson::categories(list(json));
        QVERIFY(viaSimd.ok);
        QCOMPARE(viaSimd.items.first().toMap().values(), viaQt.toMap().values());
        QCOMPARE(viaQt.categoryId, OptText(QStringLiteral("3")));
        QCOMPARE(viaQt.parentId, OptInt(0));
    }

    void episodeFromServer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("episodeId");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");

        QTest::newRow("complete") << QByteArray(
            R"({"id":"501","season":2,"title":"Pilot","container_extension":"mkv","info":{"movie_image":"p.jpg"}})")
                                  << qint64(501) << qint64(2) << "Pilot"
                                  << "p.jpg";
        // An episode is never refused: even an empty object gives a record, with 0 for the numbers
        // and empty texts.
        QTest::newRow("nothing") << QByteArray("{}") << qint64(0) << qint64(0) << ""
                                 << "";
        // Some replies carry a list where the info object belongs. It must read as no details and
        // leave the episode's other fields intact.
        QTest::newRow("info an empty list")
            << QByteArray(R"({"id":"7","season":"3","info":[]})") << qint64(7) << qint64(3) << ""
            << "";
        // The season is also missing here and falls back to 0, while the id sent as a number is
        // read like the one sent as text.
        QTest::newRow("image null") << QByteArray(R"({"id":7,"info":{"movie_image":null}})") << qint64(7)
                                    << qint64(0) << ""
                                    << "";
    }

    void episodeFromServer()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, episodeId);
        QFETCH(qint64, season);
        QFETCH(QString, title);
        QFETCH(QString, image);
        // The series id and the user come from the caller, not from the JSON; 77 appears in none
        // of the rows, so finding it below proves it was taken from the argument.
        const Episode e = Episode::fromJson(object(json), 77, kUser);
        // The episode id is an optional in the record, so an empty object must give a present 0,
        // not an absent id.
        QCOMPARE(e.episodeId, OptInt(episodeId));
        QCOMPARE(e.season, season);
        QCOMPARE(e.title, title);
        QCOMPARE(e.movieImage, OptText(image));
        QCOMPARE(e.seriesId, OptInt(77));
        QCOMPARE(e.userid, OptText(kUser));
    }

    // Only a reply that is not JSON or not a list fails; unusable items are skipped.
    void listReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("skipped");

        // An empty list is a valid answer and must be told apart from a failed reply, which also
        // has no items.
        QTest::newRow("empty list") << QByteArray("[]") << true << 0 << 0;
        QTest::newRow("not JSON") << QByteArray("<html>Service unavailable</html>") << false << 0 << 0;
        // The first movie is complete, yet nothing may be handed out: a reply that breaks off
        // counts as failed as a whole, with no items and none skipped.
        QTest::newRow("cut in the middle")
            << QByteArray("[{\"num\":1,\"name\":\"A\",\"stream_id\":1},{\"num\":2,\"na") << false << 0 << 0;
        // Valid JSON, but an object where a list is expected, so it fails like a body that is not
        // JSON at all.
        QTest::newRow("an object") << QByteArray(R"({"user_info":{"auth":0}})") << false << 0 << 0;
        QTest::newRow("empty body") << QByteArray("") << false << 0 << 0;
        // Five entries: the number, the text, the null and the inner list are skipped, and the one
        // movie is kept, giving 1 and 4.
        QTest::newRow("items of other kinds")
            << QByteArray(R"([5,"x",null,[],{"num":1,"name":"A","stream_id":1}])") << true << 1 << 4;
        QTest::newRow("PHP escapes") << QByteArray(R"([{"num":1,"name":"Caf\u00e9 \/ Bar","stream_id":1}])")
                                     << true << 1 << 0;
    }

    void listReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(int, items);
        QFETCH(int, skipped);
        const auto decoded = CatalogueJson::movies(body, kUser);
        QCOMPARE(decoded.ok, ok);
        QCOMPARE(decoded.items.size(), items);
        QCOMPARE(decoded.skipped, skipped);
        // The counts alone would not show wrongly decoded text, so this one row also has its name
        // checked. The tag is wrapped in a QByteArray to compare the characters, not the pointers.
        if (QByteArray(QTest::currentDataTag()) == "PHP escapes")
            QCOMPARE(decoded.items.first().name, QStringLiteral("Café / Bar"));
    }

    // Every record's map goes into its table and comes back equal: keys are the columns, in the file's order.
    void storedForm()
    {
        // Has to stay in step with the schema: the key lists below are the table columns in order,
        // so adding, renaming or moving a column means changing the record, the table and the list
        // here together.
        freshDatabase(QStringLiteral("storedForm"));
        DbHelper db;

        // The results of fromJson() are dereferenced unchecked in this test, so the literals must
        // keep the name and id that make a record usable.
        LiveChannel c = *LiveChannel::fromJson(
            object(R"({"num":1,"name":"One","stream_id":5,"epg_channel_id":null,"category_id":"2"})"), kUser);
        MovieModel m
            = *MovieModel::fromJson(object(R"({"num":1,"name":"M","stream_id":9,"rating":7.5})"), kUser);
        // Progress and viewing times do not come from the server JSON, so they are set by hand to
        // take part in the round trip. The fractions used, such as 1234.5 and 10.25, are exact in
        // binary and come back as the same text.
        m.recentlyWatched = 1234.5;
        m.movielength = 5400000;
        SeriesModel s = *SeriesModel::fromJson(object(R"({"num":1,"name":"S","series_id":7})"), kUser);
        s.episodeId = QStringLiteral("99");
        s.sesasonId = 2;
        s.episodeName = QStringLiteral("Pilot");
        s.recentwatched = 10.25;
        Episode e = Episode::fromJson(
            object(
                R"({"id":"501","season":2,"title":"Pilot","container_extension":"mp4","info":{"movie_image":null}})"),
            7, kUser);
        e.episodeLength = 2.5;
        CategoryRecord cat
            = CategoryRecord::fromJson(object(R"({"category_id":"2","category_name":"News","parent_id":0})"));
        // A category's fromJson() takes no user, so it must be set here; otherwise the read by
        // kUser further down would not find the row.
        cat.userid = kUser;
        Epg g;
        g.userid = kUser;
        g.channel = QStringLiteral("one.tv");
        // A QDateTime built from a date and a time is in local time, and the stored text checked
        // below shows this same clock time.
        g.start = QDateTime(QDate(2024, 3, 1), QTime(20, 15));
        g.stop = QDateTime(QDate(2024, 3, 1), QTime(21, 0));
        g.title = QStringLiteral("News");

        // The lists are compared in order, which matters twice: back() matches columns by
        // position, and it relies on id being the first one.
        QCOMPARE(c.toMap().keys(),
            QStringList({ "id", "userid", "num", "name", "streamId", "streamIcon", "epgChannelId",
                "tvArchive", "categoryId", "oldCategoryId", "isFav", "isLocked", "recentlyWatchedId" }));
        QCOMPARE(m.toMap().keys(),
            QStringList({ "id", "userid", "num", "name", "streamId", "streamIcon", "rating", "added",
                "categoryId", "oldCategoryId", "containerExtension", "isFav", "isLocked", "recentlyWatchedId",
                "recentlyWatched", "movielength" }));
        // Spellings such as sesasonId, and containerExtention in the episode list, are the real
        // column names. Correcting one here alone would break the match with the stored data.
        QCOMPARE(s.toMap().keys(),
            QStringList({ "id", "userid", "num", "name", "seriesId", "cover", "plot", "cast", "director",
                "genre", "releaseDate", "rating", "youtubeTrailer", "categoryId", "oldCategoryId", "isFav",
                "isLocked", "episodeId", "sesasonId", "episodeName", "recentwatched", "episodelength",
                "recentlyWatchedId" }));
        QCOMPARE(e.toMap().keys(),
            QStringList({ "id", "seriesId", "episodeId", "userid", "season", "title", "containerExtention",
                "movieImage", "recentWatched", "episodeLength" }));
        QCOMPARE(cat.toMap().keys(),
            QStringList(
                { "id", "userid", "categoryId", "categoryName", "parentId", "isLocked", "totalChannel" }));
        QCOMPARE(
            g.toMap().keys(), QStringList({ "id", "userid", "channel", "start", "stop", "desc", "title" }));
        // No id before storing: the value must be invalid so that the database hands out the row
        // number, which back() then checks for.
        QVERIFY(!m.toMap().value("id").isValid());

        // Each insert is waited for, so its rows are there before the reads below start.
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"), QList<LiveChannel> { c }));
        wait(db.insertCommon(QStringLiteral("MOVIES"), QList<MovieModel> { m }));
        wait(db.insertCommon(QStringLiteral("SERIES"), QList<SeriesModel> { s }));
        wait(db.insertCommon(QStringLiteral("EPISODE"), QList<Episode> { e }));
        wait(db.insertCommon(QStringLiteral("MOVIES_CATEGORY"), QList<CategoryRecord> { cat }));
        wait(db.insertCommon(QStringLiteral("EPG"), QList<Epg> { g }));

        // Reads the single row of a table back as the same record type and compares it with the
        // one inserted. A failed check leaves the lambda only, and the test goes on with the next
        // table.
        auto back = [](auto record, const QString &table) {
            using R = decltype(record);
            const auto rows = stored<R>(table, kUser);
            QCOMPARE(rows.size(), 1);
            QVERIFY(rows.first().id.has_value());
            // Both sides go through toMap(), so they are compared in column form and need no
            // comparison operator on the records.
            ColumnMap a = rows.first().toMap(), b = record.toMap();
            QCOMPARE(a.keys(), b.keys());
            for (int i = 1; i < a.keys().size(); ++i) // every column but the fresh row number
                QCOMPARE(a.values().at(i).toString(), b.values().at(i).toString());
        };
        back(c, QStringLiteral("LIVE_CHANNEL"));
        back(m, QStringLiteral("MOVIES"));
        back(s, QStringLiteral("SERIES"));
        // Wrapped as MovieCategory because back() takes the type to read from its argument.
        back(MovieCategory { cat }, QStringLiteral("MOVIES_CATEGORY"));

        // The guide's stored time form, and its way back.
        const auto epgRow = query(QStringLiteral("SELECT * FROM EPG")).first();
        // Guide times are stored as local clock time with milliseconds and without a zone, so the
        // text shows 20:15 as entered.
        QCOMPARE(epgRow.value("start").toString(), QStringLiteral("2024-03-01 20:15:00.000"));
        const Epg read = Epg::fromMap(SqlRow::fromMap(epgRow));
        QCOMPARE(read.start, g.start);
        QCOMPARE(read.stop, g.stop);
        // A stored NULL channel guide id reads as "".
        exec(QStringLiteral("UPDATE LIVE_CHANNEL SET epgChannelId=NULL"));
        // This channel's guide id was null in the JSON and had become "" before it was stored, so
        // the NULL has to be put in by hand. Reading it must give a present empty text, the same
        // as reading the JSON does.
        QCOMPARE(stored<LiveChannel>(QStringLiteral("LIVE_CHANNEL"), kUser).first().epgChannelId,
            OptText(QString()));
    }

    // The big-catalogue reader (straight from the statement) and the row-map reader agree on values stored
    // with another storage class than the table declares, as an older installation may have left them.
    void movieReadersAgree()
    {
        freshDatabase(QStringLiteral("movieReaders"));
        DbHelper db;
        QList<MovieModel> movies;
        // Each %1 in the joined literal is replaced by the same number, so movie 2 has num 2, name
        // "M2" and stream id 2, and the updates below can pick rows by num.
        for (int i = 1; i <= 3; ++i)
            movies << *MovieModel::fromJson(object(QStringLiteral(R"({"num":%1,"name":"M%1","stream_id":%1,)"
                                                                  R"("category_id":"4","rating":"n/A"})")
                                                       .arg(i)
                                                       .toUtf8()),
                kUser);
        wait(db.insertCommon(QStringLiteral("MOVIES"), movies));
        // SQLite allows a value of another storage class in a column. This row gets a blob for a
        // text, a text for a real, a real for an integer, and NULL and "" where text was, so each
        // conversion is tried once.
        exec(QStringLiteral(
            "UPDATE MOVIES SET name=CAST('Blob' AS BLOB), rating=NULL, recentlyWatched='12.5', "
            "movielength=5400.5, containerExtension=NULL, streamIcon='' WHERE num=2"));
        // The text '7.0' must still read as an integer, and 'x' is no number at all. For 'x' the
        // test does not fix a result, only that both readers give the same one.
        exec(QStringLiteral("UPDATE MOVIES SET num='7.0', added=NULL, recentlyWatched='x' WHERE num=3"));

        const QList<MovieModel> viaStatement
            = wait(db.readCatalogue<MovieModel>(QStringLiteral("MOVIES"), kUser));
        // Rows are matched by position, so this order has to be the one in which readCatalogue()
        // returns them.
        const QList<QVariantMap> rows = query(QStringLiteral("SELECT * FROM MOVIES ORDER BY id"));
        QCOMPARE(viaStatement.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const ColumnMap a = viaStatement.at(i).toMap();
            const ColumnMap b = MovieModel::fromMap(SqlRow::fromMap(rows.at(i))).toMap();
            QCOMPARE(a.keys(), b.keys());
            // Compared as variants, not as text as in storedForm(), so a difference that looks
            // alike when printed can still show.
            for (int k = 0; k < a.keys().size(); ++k)
                QCOMPARE(a.values().at(k), b.values().at(k));
        }
        // Agreement would also hold if both readers were wrong in the same way, so a few results
        // are pinned: index 1 is the movie with the blob name and the text '12.5', index 2 the one
        // whose num was '7.0'.
        QCOMPARE(viaStatement.at(1).name, QStringLiteral("Blob"));
        QCOMPARE(viaStatement.at(1).recentlyWatched, 12.5);
        QCOMPARE(viaStatement.at(2).num, 7);
    }

    // A row without a required value cannot be converted.
    void rowsThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("table");
        // The SET part of an UPDATE; rowsThatCannotBeRead() puts it into the statement as it
        // stands.
        QTest::addColumn<QString>("update");

        QTest::newRow("channel without isFav") << "LIVE_CHANNEL"
                                               << "isFav=NULL";
        QTest::newRow("channel without oldCategoryId") << "LIVE_CHANNEL"
                                                       << "oldCategoryId=NULL";
        QTest::newRow("movie without name") << "MOVIES"
                                            << "name=NULL";
        QTest::newRow("movie without categoryId") << "MOVIES"
                                                  << "categoryId=NULL";
        QTest::newRow("series without seriesId") << "SERIES"
                                                 << "seriesId=NULL";
        QTest::newRow("category without totalChannel") << "MOVIES_CATEGORY"
                                                       << "totalChannel=NULL";
    }

    // Stores one good row in each of four tables, spoils one column in the table under test, and
    // expects the read to end in a ConversionError. The inserts use ordinary records, so it is the
    // update that makes the row unreadable.
    void rowsThatCannotBeRead()
    {
        QFETCH(QString, table);
        QFETCH(QString, update);
        // The row's tag is part of the database name, so each data row starts with its own
        // database and no spoiled row carries over.
        freshDatabase(QStringLiteral("unreadable-") + QTest::currentDataTag());
        DbHelper db;
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"),
            QList<LiveChannel> {
                *LiveChannel::fromJson(object(R"({"num":1,"name":"A","stream_id":1})"), kUser) }));
        wait(db.insertCommon(QStringLiteral("MOVIES"),
            QList<MovieModel> {
                *MovieModel::fromJson(object(R"({"num":1,"name":"A","stream_id":1})"), kUser) }));
        wait(db.insertCommon(QStringLiteral("SERIES"),
            QList<SeriesModel> {
                *SeriesModel::fromJson(object(R"({"num":1,"name":"A","series_id":1})"), kUser) }));
        CategoryRecord cat = CategoryRecord::fromJson(object(R"({"category_id":"1","category_name":"A"})"));
        cat.userid = kUser;
        wait(db.insertCommon(QStringLiteral("MOVIES_CATEGORY"), QList<CategoryRecord> { cat }));
        // No WHERE is needed, as the table holds just the one row inserted above.
        exec(QStringLiteral("UPDATE %1 SET %2").arg(table, update));

        // Takes any task type, since each table yields a different one. Only a ConversionError
        // counts as the expected failure; another exception is not caught here, and a read that
        // succeeds gives false.
        auto fails = [&](auto task) {
            try {
                wait(std::move(task));
            } catch (const ConversionError &) {
                return true;
            }
            return false;
        };
        // The record type is a template argument and must be known at compile time, so the table
        // name from the data row is mapped to it by hand. The last branch stands for
        // MOVIES_CATEGORY.
        if (table == QLatin1String("LIVE_CHANNEL")) {
            QVERIFY(fails(db.readCatalogue<LiveChannel>(table, kUser)));
        } else if (table == QLatin1String("MOVIES")) {
            QVERIFY(fails(db.readCatalogue<MovieModel>(table, kUser)));
        } else if (table == QLatin1String("SERIES")) {
            QVERIFY(fails(db.readCatalogue<SeriesModel>(table, kUser)));
        } else {
            QVERIFY(fails(db.readCatalogue<MovieCategory>(table, kUser)));
        }
    }

    // Each table gets one record with many fields set and one left almost or wholly at its
    // defaults, so both values and NULLs pass through the two ways of writing.
    void recordsWriteAsTheirColumnMaps()
    {
        LiveChannel channel = *LiveChannel::fromJson(
            object(
                R"({"num":3,"name":"A","stream_id":7,"stream_icon":"i","tv_archive":1,"category_id":"2"})"),
            kUser);
        channel.isFav = 1;
        // Just the user is set, leaving the optional fields absent. These are the ones a direct
        // writer could store as 0 or "" by mistake.
        LiveChannel sparse;
        sparse.userid = kUser;
        compareWrites(QStringLiteral("LIVE_CHANNEL"), QList<LiveChannel> { channel, sparse });
        MovieModel movie = *MovieModel::fromJson(
            object(R"({"num":1,"name":"B","stream_id":9,"rating":7.5,"added":"1","category_id":"4"})"),
            kUser);
        movie.recentlyWatched = 12.5;
        // A null QString is still a present text for the record, so it must be stored as an empty
        // text and not as NULL. The series below does the same with its empty cast.
        movie.streamIcon = QString();
        compareWrites(QStringLiteral("MOVIES"), QList<MovieModel> { movie, MovieModel() });
        SeriesModel series = *SeriesModel::fromJson(
            object(R"({"num":2,"name":"C","series_id":5,"plot":"p","cast":"","category_id":"1"})"), kUser);
        series.sesasonId = 3;
        series.episodelength = 40.0;
        compareWrites(QStringLiteral("SERIES"), QList<SeriesModel> { series, SeriesModel() });
    }

    // The packed texts of the records keep what std::optional<QString> kept: absent, "" and any text
    // (not only ASCII) stay apart through copies, moves and the conversions the code relies on.
    void packedTextKeepsItsValue_data()
    {
        QTest::addColumn<OptText>("value");
        QTest::newRow("absent") << OptText();
        QTest::newRow("empty") << OptText(QString());
        QTest::newRow("text") << OptText(QStringLiteral("http://a/b.png"));
        // Takes two, three and four bytes per character in UTF-8, and the last character needs a
        // surrogate pair in a QString, so a mix-up of lengths between the two forms would cut the
        // text.
        QTest::newRow("not ASCII") << OptText(QStringLiteral("Ärzte \u2013 \U0001F4FA"));
    }

    void packedTextKeepsItsValue()
    {
        QFETCH(OptText, value);
        // Held by pointer so that it can be destroyed in the middle of the test while a copy lives
        // on.
        auto packed = std::make_unique<PackedText>(value);
        QCOMPARE(packed->has_value(), value.has_value());
        QCOMPARE(OptText(*packed), value);
        QCOMPARE(packed->value_or(QStringLiteral("none")), value.value_or(QStringLiteral("none")));
        QVERIFY(*packed == value);
        // Separates absent from empty: the empty text equals QString(), the absent one must not.
        QCOMPARE(*packed == QString(), value == QString());
        const PackedText copy = *packed;
        packed.reset(); // the copy shares the text and outlives the original
        QCOMPARE(OptText(copy), value);
        // Moves from a second copy, so that the first one stays untouched for the comparison
        // below.
        PackedText moved = copy;
        const PackedText target = std::move(moved);
        QVERIFY(target == copy);
        // An absent text must give an empty view here, with nothing to show that it is absent;
        // that is left to has_value().
        QCOMPARE(QString::fromUtf8(target.utf8().data(), qsizetype(target.utf8().size())),
            value.value_or(QString()));
        PackedText cleared = target;
        cleared = std::nullopt;
        QVERIFY(!cleared.has_value());
        // The cleared text equals the target just when the target was absent to begin with. For
        // the empty row this must be false, as "" is not the same as no text.
        QCOMPARE(cleared == target, !value.has_value());
    }

    // The packed integer against the optional it replaced, and a channel's through the database: 0 and
    // negative numbers are values, absent stays NULL.
    void packedIntKeepsItsValue_data()
    {
        QTest::addColumn<OptInt>("value");
        QTest::newRow("absent") << OptInt();
        QTest::newRow("zero") << OptInt(0);
        // Here to show that -1 is not taken as the mark for "absent".
        QTest::newRow("negative") << OptInt(-1);
        // The upper end of the range, so packing into fewer bits or reserving this number as a
        // mark would be noticed.
        QTest::newRow("largest") << OptInt(std::numeric_limits<qint64>::max());
    }

    void packedIntKeepsItsValue()
    {
        QFETCH(OptInt, value);
        const PackedInt packed = value;
        QCOMPARE(packed.has_value(), value.has_value());
        QCOMPARE(OptInt(packed), value);
        // None of the rows holds 42, so getting 42 can only mean that the fallback was used.
        QCOMPARE(packed.value_or(42), value.value_or(42));
        QVERIFY(packed == value);
        // An absent number must not compare equal to 0, even though both could look alike in a
        // packed form.
        QCOMPARE(packed == 0, value == 0);

        // Name, stream id and both categories are filled so that the row can be converted back;
        // num and tvArchive carry the value under test.
        LiveChannel c;
        c.userid = QStringLiteral("u");
        c.name = QStringLiteral("n");
        c.streamId = 7;
        c.num = packed;
        c.tvArchive = packed;
        c.categoryId = QStringLiteral("1");
        c.oldCategoryId = QStringLiteral("1");
        // Goes by way of the column map and its row form, without opening a database.
        const LiveChannel back = LiveChannel::fromMap(c.toMap().toRow());
        QCOMPARE(OptInt(back.num), value);
        QCOMPARE(OptInt(back.tvArchive), value);
    }

    void catchupReading()
    {
        // The fields mix types: flags sent as text become integers, while the guide entry id and
        // the start timestamp sent as numbers become text.
        const Catchup a = Catchup::fromJson(object(
            R"({"id":"1","epg_id":7,"title":"VGl0bGU=","start":"2024-03-01 20:00:00","end":"2024-03-01 21:00:00","now_playing":"0","has_archive":"1","start_timestamp":1709319600})"));
        QCOMPARE(a.nowPlaying, OptInt(0));
        QCOMPARE(a.hasArchive, OptInt(1));
        QCOMPARE(a.epgEntryId, OptText(QStringLiteral("7")));
        QCOMPARE(a.startTimestamp, OptText(QStringLiteral("1709319600")));
        QVERIFY(!a.lang);
        // The object above has eight keys, so toJson() must also write keys for fields that the
        // server did not send.
        QCOMPARE(a.toJson().keys().size(), 12);
        // An unreadable flag reads as absent and does not spoil the record, in contrast to a movie
        // whose stream id is not a number.
        const Catchup b = Catchup::fromJson(object(R"({"now_playing":"yes"})"));
        QVERIFY(!b.nowPlaying);
    }

    void xmltvTimes_data()
    {
        QTest::addColumn<QString>("text");
        // The expected instant in UTC. An empty text means that parseXmltv() must give no result,
        // not some default time.
        QTest::addColumn<QString>("utc"); // ISO form, "" when unreadable

        QTest::newRow("UTC suffix") << "20240301201500 +0000"
                                    << "2024-03-01T20:15:00Z";
        // The offset is subtracted to reach UTC: 20:15 at +0100 is 19:15.
        QTest::newRow("one hour east") << "20240301201500 +0100"
                                       << "2024-03-01T19:15:00Z";
        // A negative offset is added back: half past midnight at -0600 is 06:30 UTC on the same
        // day.
        QTest::newRow("six hours west") << "20080715003000 -0600"
                                        << "2008-07-15T06:30:00Z";
        QTest::newRow("no zone means UTC") << "20240301201500"
                                           << "2024-03-01T20:15:00Z";
        QTest::newRow("minutes only") << "200204201725"
                                      << "2002-04-20T17:25:00Z";
        // The minutes of the offset count too: 20:15 less 5:30 is 14:45.
        QTest::newRow("zone with colon") << "20240301201500 +05:30"
                                         << "2024-03-01T14:45:00Z";
        // A named zone one hour ahead of UTC. Five past midnight falls back to 23:05, so the date
        // has to change along with the hour.
        QTest::newRow("British Summer Time") << "20010829000500 BST"
                                             << "2001-08-28T23:05:00Z";
        QTest::newRow("GMT") << "20240301201500 GMT"
                             << "2024-03-01T20:15:00Z";
        QTest::newRow("leap day") << "20240229120000 +0000"
                                  << "2024-02-29T12:00:00Z";
        // Twelve digits, down to the minute, are read above; with ten the minutes are missing and
        // the text is refused.
        QTest::newRow("ten digits") << "2024030120"
                                    << "";
        QTest::newRow("month 13") << "20241301201500 +0000"
                                  << "";
        // Must be refused and not rolled over to 1 March; the leap day row shows that 29 February
        // 2024 is accepted.
        QTest::newRow("30 February") << "20240230120000 +0000"
                                     << "";
        // A missing zone means UTC, but an unknown one must not: the time would be off by an
        // unknown number of hours.
        QTest::newRow("unknown zone") << "20240301201500 XYZ"
                                      << "";
        QTest::newRow("text after the zone") << "20240301201500 +0100 x"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letters") << "tomorrow"
                                 << "";
    }

    void xmltvTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        // Kept in a variable because the string_view passed to the parser does not own its
        // characters.
        const QByteArray bytes = text.toUtf8();
        const auto ms = GuideTime::parseXmltv(std::string_view(bytes.constData(), size_t(bytes.size())));
        QCOMPARE(ms.has_value(), !utc.isEmpty());
        if (ms) QCOMPARE(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODate), utc);
    }

    // The fast local conversions agree with Qt's at every quarter hour of a year, including both
    // daylight-saving switches, and read back what they wrote.
    void localTimeForms()
    {
        // Works in the local zone, so it depends on main() having set one with daylight-saving
        // switches before the tests run.
        GuideTime::LocalZone zone;
        const qint64 begin = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // 2024 is a leap year, hence 366 days, and LL because the product does not fit 32 bits.
        // The extra 7 ms per step make the milliseconds differ from one step to the next, so the
        // last three digits are tested with more than zeros.
        for (qint64 t = begin; t < begin + 366LL * 86400000; t += 15 * 60000 + 7) {
            const QString expected = QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            const QString text = zone.formatText(t);
            if (text != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(t).arg(text, expected)));
            const QByteArray utf8 = text.toUtf8();
            const auto back = zone.parse(std::string_view(utf8.constData(), size_t(utf8.size())));
            // The text is read back and compared with Qt's reading of it, not with t. When summer
            // time ends, one hour occurs twice: on 27 October 2024 both 00:30 and 01:30 UTC are
            // shown as 02:30, and the text cannot say which was meant.
            const qint64 viaQt = Epg::parseTime(text).toMSecsSinceEpoch();
            if (!back || *back != viaQt)
                QFAIL(qPrintable(QStringLiteral("%1 read back as %2 instead of %3")
                                     .arg(text)
                                     .arg(back.value_or(-1))
                                     .arg(viaQt)));
        }
        // Other stored forms go through the lenient reader; rubbish does not read.
        QCOMPARE(zone.parse("2024-03-01T20:15:00"),
            std::optional<qint64>(QDateTime(QDate(2024, 3, 1), QTime(20, 15)).toMSecsSinceEpoch()));
        // Without seconds the time reads as the full minute.
        QCOMPARE(zone.parse("2024-03-01 20:15"),
            std::optional<qint64>(QDateTime(QDate(2024, 3, 1), QTime(20, 15)).toMSecsSinceEpoch()));
        // In the usual stored form but with a date that does not exist, so it must give nothing
        // and not a time in March.
        QVERIFY(!zone.parse("2024-02-30 20:15:00.000"));
        QVERIFY(!zone.parse(""));
    }
};

// Written out instead of using a Qt Test main macro because the environment has to be prepared
// before the application object and the tests exist.
int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // Set before anything asks for local time, since the zone may be looked up once and then
    // remembered. With a zone without summer time, localTimeForms() would pass without meeting a
    // switch.
    qputenv("TZ", "Europe/Paris");
    QCoreApplication app(argc, argv);
    TestRecords test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_records.moc"
