#pragma once

#include "records/model.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)

// Decoding of the catalogue list replies ("get_live_streams", "get_vod_categories", ...).
//
// Lists reach tens of megabytes, so they are decoded with simdjson, on whatever thread calls these (the
// downloads call them on a background worker). Reading is tolerant: an item that still cannot be used
// (not an object, no usable stream or series id, a movie or series without a name) is skipped with a
// debug line and the rest of the list is kept; only a body that is not JSON, or not a list, fails.
//
// Category ids come out in their stored form (Catalogue::storedCategoryId): a server category "FAV" or
// "" is not taken for ours. An item without a category (null or absent) has the category "".
namespace CatalogueJson {

template<typename Record> struct Decoded
{
    bool ok = false; // the body was a JSON list
    QList<Record> items; // the usable items, in reply order
    int skipped = 0; // items left out
};

// The body is taken whole (pass it moved): it is padded in place for the parser.
Decoded<LiveChannel> liveChannels(QByteArray body, const QString &userid);
Decoded<MovieModel> movies(QByteArray body, const QString &userid);
Decoded<SeriesModel> series(QByteArray body, const QString &userid);
Decoded<CategoryRecord> categories(QByteArray body);

} // namespace CatalogueJson
