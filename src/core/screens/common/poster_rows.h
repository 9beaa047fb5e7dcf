#pragma once

#include "records/model.h"
#include "screens/common/rows_model.h"
#include "state/kind_lists.h"

#include <QHash>
#include <QString>
#include <QVariant>

// What the poster screens of movies and series share: the roles of their rows models (the category
// panel and the poster tiles, with the same names for both kinds), the rating badge and the progress
// bar. A kind's tile values are one overload of itemData().
namespace PosterRows {
enum Role {
    NameRole = Qt::UserRole + 1, // the tile's title
    CountRole, // categories: totalChannel as text
    CategoryIdRole,
    IconRole, // the picture's address ("" when none)
    RatingRole, // the badge text, "" for no badge
    FavRole, // isFav == 1
    RecentRole, // a "CONTINUE WATCHING" row
    ProgressRole, // the watched part in 0..1; -1 when never watched (no bar)
    KeyRole, // the server's id of the item (streamId, seriesId)
};
QHash<int, QByteArray> names();
QVariant categoryData(const CategoryRecord &c, int role);

// The rating badge: the rating as a number with one decimal place ("7" reads "7.0"); none for "0", for
// an empty rating and for a text that is not a number ("n/A"): a badge must not show a made-up figure.
QString ratingBadge(const QString &rating);
// The bar's fraction of a position in a length, -1 when nothing was watched (no bar).
double progress(double position, double length);
double progress(const MovieModel &m);
// A series shows the progress in the episode last watched.
double progress(const SeriesModel &s);

QVariant itemData(const MovieModel &m, int role);
// A "CONTINUE WATCHING" series is titled with the episode last watched.
QVariant itemData(const SeriesModel &s, int role);

// The rows models over the loaded categories and items of a kind in the owner's database (its db(),
// which QML sets after construction, so it is read at each call).
template<typename Item, typename Owner> RowsModel *categoriesModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            if (!db) return QVariant();
            const auto &list = KindLists<Item>::categories(*db);
            return at < list.size() ? categoryData(list.at(at), role) : QVariant();
        },
        owner);
}
template<typename Item, typename Owner> RowsModel *itemsModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            if (!db) return QVariant();
            const auto &list = KindLists<Item>::items(*db);
            return at < list.size() ? itemData(list.at(at), role) : QVariant();
        },
        owner);
}
// The identity of the category rows: a row is its category id; its name and count are what it shows.
template<typename Category> RowIdentityOf categoryIdentity(const QList<Category> &list)
{
    return RowIdentityOf(
        [&list](int at) { return quint64(qHash(list.at(at).categoryId.value_or(QString()))); },
        [&list](int at) {
            const Category &c = list.at(at);
            return quint64(qHashMulti(0, c.categoryName.value_or(QString()), c.totalChannel));
        });
}
} // namespace PosterRows
