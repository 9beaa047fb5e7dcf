#include "catalogue/series_info.h"

#include "util/values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <string>

namespace {

struct SeasonList
{
    QString key;
    QJsonArray episodes;
};

QJsonValue toQt(simdjson::dom::element e)
{
    const std::string text = simdjson::minify(e);
    // Wrapped in a list: QJsonDocument reads only objects and lists at the top.
    const QJsonDocument doc
        = QJsonDocument::fromJson(QByteArray("[") + QByteArray::fromStdString(text) + "]");
    return doc.array().at(0);
}

// A season's episodes: a list, or (as PHP encodes a list with gaps) an object of episodes.
QJsonArray episodeList(const QJsonValue &v)
{
    if (v.isArray()) return v.toArray();
    QJsonArray out;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.append(it.value());
    }
    return out;
}

QString keyOfSeasonList(const QJsonArray &list, int position)
{
    for (const QJsonValue &e : list) {
        if (const auto season = Values::jsonInt(e.toObject().value(QLatin1String("season"))))
            return QString::number(*season);
    }
    return QString::number(position + 1);
}

// The seasons in the reply's order. QJsonObject sorts its keys ("10" before "2"), so the members of
// "episodes" are walked with simdjson, which keeps the document's order.
QList<SeasonList> seasonsOf(const QByteArray &body)
{
    QList<SeasonList> out;
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(body.constData(), size_t(body.size())).get(doc) != simdjson::SUCCESS) return out;
    simdjson::dom::element episodes;
    if (doc.at_key("episodes").get(episodes) != simdjson::SUCCESS) return out;
    if (episodes.is_object()) {
        simdjson::dom::object members;
        if (episodes.get_object().get(members) != simdjson::SUCCESS) return out;
        for (const auto field : members) {
            const QString key = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
            out.append({ key, episodeList(toQt(field.value)) });
        }
    } else if (episodes.is_array()) {
        const QJsonArray list = toQt(episodes).toArray();
        // A list of season lists, or one flat list of episodes grouped here by their "season".
        QList<SeasonList> flat;
        for (int i = 0; i < list.size(); ++i) {
            const QJsonValue v = list.at(i);
            if (v.isArray()) {
                out.append({ keyOfSeasonList(v.toArray(), i), v.toArray() });
            } else if (v.isObject()) {
                const QString key = QString::number(
                    Values::jsonInt(v.toObject().value(QLatin1String("season"))).value_or(0));
                auto it = std::find_if(
                    flat.begin(), flat.end(), [&](const SeasonList &s) { return s.key == key; });
                if (it == flat.end()) {
                    flat.append({ key, {} });
                    it = flat.end() - 1;
                }
                it->episodes.append(v);
            }
        }
        out.append(flat);
    }
    return out;
}

QString backdropOf(const QJsonObject &root)
{
    const QJsonValue info = root.value(QLatin1String("info"));
    if (!info.isObject()) return {};
    const QJsonValue v = info.toObject().value(QLatin1String("backdrop_path"));
    if (v.isString()) return v.toString();
    if (v.isArray()) {
        const QJsonArray list = v.toArray();
        if (!list.isEmpty() && list.first().isString()) return list.first().toString();
    }
    return {};
}

} // namespace

namespace SeriesInfoReader {

SeriesInfo read(const QByteArray &body, qint64 seriesId, const QString &userid)
{
    SeriesInfo out;
    if (body.isEmpty()) return out;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return out;
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("episodes"))) return out;
    out.readable = true;
    out.backdrop = backdropOf(root);
    for (const SeasonList &season : seasonsOf(body)) {
        bool numbered = false;
        const qint64 keyNumber = season.key.trimmed().toLongLong(&numbered);
        SeriesCategory tab;
        tab.categoryId = season.key;
        tab.categoryName = QStringLiteral("Season ") + season.key;
        tab.isLocked = 0;
        for (const QJsonValue &v : season.episodes) {
            const QJsonObject o = v.toObject();
            // An episode without a usable id cannot be played or remembered.
            if (!v.isObject() || !Values::jsonInt(o.value(QLatin1String("id")))) {
                ++out.skipped;
                continue;
            }
            Episode e = Episode::fromJson(o, seriesId, userid);
            // Without its own season number the episode takes its season's, so that its watching record
            // finds it again.
            if (!Values::jsonInt(o.value(QLatin1String("season"))) && numbered) e.season = keyNumber;
            out.episodes.append(e);
            ++tab.totalChannel;
        }
        out.seasons.append(tab);
    }
    return out;
}

} // namespace SeriesInfoReader
