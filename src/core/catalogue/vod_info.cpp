#include "catalogue/vod_info.h"

#include "util/values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A detail's text: a text as it is, a number in its plain form; anything else (null, a list, an object)
// is no value.
QString detail(const QJsonObject &info, const char *key)
{
    const QJsonValue v = info.value(QLatin1String(key));
    if (v.isBool()) return {};
    return Values::jsonText(v).value_or(QString());
}

QString backdropOf(const QJsonObject &info)
{
    const QJsonValue v = info.value(QLatin1String("backdrop_path"));
    if (v.isString()) return v.toString();
    if (v.isArray()) {
        const QJsonArray list = v.toArray();
        if (!list.isEmpty() && list.first().isString()) return list.first().toString();
    }
    return {};
}

} // namespace

namespace VodInfoReader {

VodInfo read(const QByteArray &body)
{
    VodInfo out;
    if (body.isEmpty()) return out;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return out;
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("info"))) return out;
    out.readable = true;
    // A server without details for the id answers "info": [] (or null): a readable reply, no details.
    const QJsonObject info = root.value(QLatin1String("info")).toObject();
    out.poster = detail(info, "movie_image");
    out.backdrop = backdropOf(info);
    out.director = detail(info, "director");
    out.releaseDate = detail(info, "releasedate");
    out.duration = detail(info, "duration");
    out.genre = detail(info, "genre");
    out.cast = detail(info, "cast");
    out.rating = detail(info, "rating");
    out.plot = detail(info, "plot");
    return out;
}

} // namespace VodInfoReader
