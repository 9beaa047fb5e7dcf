/*
 * Replaces a DbHelper's in-memory categories and movies with generated ones, categories first
 * because the movies refer to their ids. Nothing is stored here: callers hand the filled lists to
 * replaceCategories and replaceItems themselves.
 */
#pragma once
// What the movies benchmarks share: a big catalogue of made-up movies in categories, held the way a
// download leaves it.
#include "state/database_helper.h"

#include <QRandomGenerator>

namespace moviesbench {

// The draws in fill() use the literal bound 20, which must match the number of words here.
inline const char *kWords[] = { "night", "day", "love", "war", "lost", "city", "blue", "dark", "star", "home",
    "last", "first", "king", "road", "river", "fire", "ice", "gold", "storm", "dream" };

inline void fill(DbHelper &db, int movies, int categories)
{
    // The fixed seed repeats the same sequence on each run, so an added or moved draw changes the
    // values after it.
    QRandomGenerator rng(7);
    db.movieCategories.clear();
    db.allMovies.clear();
    // These take indexes 0 to 3, so category "1" lands at index 4, where the parental benchmark
    // reads it.
    for (const QString &pseudo :
        { QStringLiteral("ALL"), QStringLiteral("RECENT"), QStringLiteral("FAV"), QStringLiteral("ADDED") }) {
        MovieCategory c;
        c.categoryId = pseudo;
        c.categoryName = pseudo;
        c.userid = QStringLiteral("u");
        db.movieCategories << c;
    }
    for (int i = 1; i <= categories; ++i) {
        MovieCategory c;
        c.categoryId = QString::number(i);
        c.categoryName = QStringLiteral("Category %1").arg(i);
        c.userid = QStringLiteral("u");
        db.movieCategories << c;
    }
    db.allMovies.reserve(movies);
    for (int i = 0; i < movies; ++i) {
        MovieModel m;
        m.id = i + 1;
        m.userid = QStringLiteral("u");
        m.num = i + 1;
        // The trailing index keeps names distinct when the word pair repeats.
        m.name = QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kWords[rng.bounded(20)]), QLatin1String(kWords[rng.bounded(20)]))
                     .arg(i);
        m.streamId = rng.bounded(10000000);
        // One decimal from 0 to 9.9: a draw of 87 gives "8.7".
        m.rating = QString::number(rng.bounded(100) / 10.0);
        m.containerExtension = QStringLiteral("mp4");
        m.categoryId = QString::number(1 + rng.bounded(categories));
        m.oldCategoryId = m.categoryId;
        db.allMovies << m;
    }
    db.touchMovies();
}

} // namespace moviesbench
