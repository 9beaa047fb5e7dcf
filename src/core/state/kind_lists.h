#pragma once

#include "state/database_helper.h"

// The shared state's lists of each kind of content: where an operation written over ContentKind<Item>
// finds the rows and categories it keeps in step.
template<typename Item> struct KindLists;

template<> struct KindLists<LiveChannel>
{
    static QList<LiveChannel> &items(DbHelper &d) { return d.allLiveChannels; }
    static QList<LiveCategory> &categories(DbHelper &d) { return d.liveCategories; }
    // The live lists keep an index of allLiveChannels and rebuild it when its revision moves.
    static void changed(DbHelper &d) { d.touchLiveChannels(); }
};

template<> struct KindLists<MovieModel>
{
    static QList<MovieModel> &items(DbHelper &d) { return d.allMovies; }
    static QList<MovieCategory> &categories(DbHelper &d) { return d.movieCategories; }
    static void changed(DbHelper &d) { d.touchMovies(); }
};

template<> struct KindLists<SeriesModel>
{
    static QList<SeriesModel> &items(DbHelper &d) { return d.allSeries; }
    static QList<SeriesCategory> &categories(DbHelper &d) { return d.seriesCategories; }
    static void changed(DbHelper &) { }
};
