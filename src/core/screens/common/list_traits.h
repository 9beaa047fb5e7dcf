#pragma once

#include "records/model.h"
#include "screens/common/list_index.h"

#include <QHashFunctions>

#include <optional>

// Where the list index finds each value of the catalogue records. A new kind of list adds a
// specialisation with the same members; `shown` folds the values a row shows besides the listed ones,
// so that a write of one of them (a heart, a resume position) changes that row of the view only.

template<> struct ListTraits<LiveChannel>
{
    // The marks a query of the live lists may ask for.
    enum Mark : std::uint8_t { HasGuide = 1, HasArchive = 2 };

    static QString name(const LiveChannel &c) { return c.name.toString(); }
    static QString category(const LiveChannel &c) { return c.categoryId.toString(); }
    static QString realCategory(const LiveChannel &c) { return c.oldCategoryId.toString(); }
    static bool locked(const LiveChannel &c) { return c.isLocked != 0; }
    static std::uint8_t marks(const LiveChannel &c)
    {
        return std::uint8_t(
            (c.epgChannelId.isEmpty() ? 0 : HasGuide) | (c.tvArchive.value_or(0) == 1 ? HasArchive : 0));
    }
    static qint64 latest(const LiveChannel &c) { return c.streamId.value_or(0); }
    static qint64 recentOrder(const LiveChannel &c) { return c.recentlyWatchedId; }
    static quint64 shown(const LiveChannel &c) { return qHashMulti(0, c.isFav, c.num.value_or(-1)); }
};

template<> struct ListTraits<MovieModel>
{
    static QString name(const MovieModel &m) { return m.name.toString(); }
    static QString category(const MovieModel &m) { return m.categoryId.toString(); }
    static QString realCategory(const MovieModel &m) { return m.oldCategoryId.toString(); }
    static bool locked(const MovieModel &m) { return m.isLocked != 0; }
    static std::uint8_t marks(const MovieModel &) { return 0; }
    static qint64 latest(const MovieModel &m) { return m.streamId; }
    static qint64 recentOrder(const MovieModel &m) { return m.recentlyWatchedId; }
    static quint64 shown(const MovieModel &m)
    {
        return qHashMulti(0, m.isFav, m.num, m.recentlyWatched, m.movielength);
    }
};

template<> struct ListTraits<SeriesModel>
{
    static QString name(const SeriesModel &s) { return s.name.toString(); }
    static QString category(const SeriesModel &s) { return s.categoryId.toString(); }
    static QString realCategory(const SeriesModel &s) { return s.oldCategoryId.toString(); }
    static bool locked(const SeriesModel &s) { return s.isLocked != 0; }
    static std::uint8_t marks(const SeriesModel &) { return 0; }
    static qint64 latest(const SeriesModel &s) { return s.seriesId; }
    static qint64 recentOrder(const SeriesModel &s) { return s.recentlyWatchedId; }
    static quint64 shown(const SeriesModel &s)
    {
        return qHashMulti(0, s.isFav, s.num, s.recentwatched, s.episodelength,
            qHashBits(s.episodeName.utf8().data(), s.episodeName.utf8().size()));
    }
};
