/*
 * Maps a content type, at compile time, to the DbHelper members that serve it, so one template
 * such as DbHelper::hideUnhide works for live channels, movies and series alike. The functions are
 * static and forward to the helper passed in; no state is kept here. A caller alters rows through
 * the references from items() and categories(), then calls changed(), because writing through a
 * reference announces nothing by itself.
 */
#pragma once

#include "catalogue/favourites.h"
#include "state/database_helper.h"

// The shared state's lists of each kind of content: where an operation written over ContentKind<Item>
// finds the rows and categories it keeps in step.
template<typename Item> struct KindLists;

template<> struct KindLists<LiveChannel>
{
    // D is deduced with its constness: a const DbHelper yields a read-only reference, a mutable
    // one the list itself, to be changed in place.
    template<typename D> static auto &items(D &d) { return d.allLiveChannels; }
    template<typename D> static auto &categories(D &d) { return d.liveCategories; }
    // The live lists keep an index of allLiveChannels and rebuild it when its revision moves.
    static void changed(DbHelper &d) { d.touchLiveChannels(); }
    static void changed(DbHelper &d, ListEdit edit) { d.touchLiveChannels(std::move(edit)); }
    static quint64 revision(const DbHelper &d) { return d.liveChannelsRevision(); }
    static const ListEdit &edit(const DbHelper &d) { return d.liveChannelsEdit(); }
    static const DbHelper::ReadUpTo &read(const DbHelper &d) { return d.liveChannelsRead(); }
    static Favourites::IdentityColumn &identities(DbHelper &d) { return d.m_liveIdentities; }
};

// Generic callers reach these members through the template parameter alone, so names and
// signatures must match those of the other specialisations. An Item without a specialisation does
// not compile.
template<> struct KindLists<MovieModel>
{
    template<typename D> static auto &items(D &d) { return d.allMovies; }
    template<typename D> static auto &categories(D &d) { return d.movieCategories; }
    static void changed(DbHelper &d) { d.touchMovies(); }
    static void changed(DbHelper &d, ListEdit edit) { d.touchMovies(std::move(edit)); }
    static quint64 revision(const DbHelper &d) { return d.moviesRevision(); }
    static const ListEdit &edit(const DbHelper &d) { return d.moviesEdit(); }
    static const DbHelper::ReadUpTo &read(const DbHelper &d) { return d.moviesRead(); }
    static Favourites::IdentityColumn &identities(DbHelper &d) { return d.m_movieIdentities; }
};

template<> struct KindLists<SeriesModel>
{
    template<typename D> static auto &items(D &d) { return d.allSeries; }
    template<typename D> static auto &categories(D &d) { return d.seriesCategories; }
    static void changed(DbHelper &d) { d.touchSeries(); }
    static void changed(DbHelper &d, ListEdit edit) { d.touchSeries(std::move(edit)); }
    static quint64 revision(const DbHelper &d) { return d.seriesRevision(); }
    static const ListEdit &edit(const DbHelper &d) { return d.seriesEdit(); }
    static const DbHelper::ReadUpTo &read(const DbHelper &d) { return d.seriesRead(); }
    static Favourites::IdentityColumn &identities(DbHelper &d) { return d.m_seriesIdentities; }
};
