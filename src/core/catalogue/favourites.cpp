#include "catalogue/favourites.h"

#include "db/table_ops.h"

using namespace Catalogue;
using namespace CopyRows;

namespace Favourites {

namespace {

// The item's rows as the lists know them: "(id IN (...) OR id>?)", read through the primary key only. A
// catalogue downloaded again after the lists were read has newer ids, and so has any copy made since.
QString knownRowsTerm(const KnownRows &known, QVariantList &binds)
{
    QString term = QStringLiteral("(");
    if (!known.ids.isEmpty()) {
        term += QStringLiteral("id IN (");
        for (qsizetype i = 0; i < known.ids.size(); ++i) {
            term += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
            binds << qlonglong(known.ids.at(i));
        }
        term += QStringLiteral(") OR ");
    }
    term += QStringLiteral("id>?)");
    binds << qlonglong(std::max<qint64>(0, known.readUpTo));
    return term;
}

} // namespace

// The choice between adding and removing is taken here, from the stored rows, and not from the flag of
// the caller's copy: the connection runs its jobs in the order they were issued, so a toggle issued while
// another is still running decides from the state that one left, and quick taps on one heart alternate
// instead of making two favourite rows. With a copy that shows the present state this is the same choice
// as its flag.
template<typename Item> QCoro::Task<Toggled> toggle(DbConnection &connection, Item copy, KnownRows known)
{
    using K = ContentKind<Item>;
    // A named job, never a capturing lambda inside the co_await expression: g++ 12 miscompiles that (the
    // captures are read from the wrong place and destroyed twice).
    auto job = connection.run([copy, known](SqliteDb &db) mutable {
        const QString account = K::account(copy);
        const QVariant serverId = identityValue(copy);
        if (!serverId.isValid()) throw NotApplicable("the item has no server id");
        SqlTransaction tx(db);
        categoryRowId(db, K::categoryTable, account, kFav);
        Toggled out;
        out.added = !hasCopy(db, K::itemTable, K::idColumn, account, serverId, kFav);
        QVariantList binds;
        if (out.added) {
            copy.id.reset();
            copy.isFav = 1;
            K::setCategory(copy, kFav);
            out.newId = TableOps::insertRow(db, K::itemTable, copy.toMap());
            binds << account << serverId << qlonglong(out.newId);
            const QString rows = knownRowsTerm(known, binds);
            db.execute(QStringLiteral("UPDATE %1 SET isFav=1 WHERE userid=? AND %2=? AND id<>? AND %3")
                           .arg(K::itemTable, K::idColumn, rows),
                binds);
        } else {
            // Every favourite row of the item goes, so that no stray duplicate (left by an older
            // installation) keeps the item a favourite while its flags say otherwise.
            const QString term = TableOps::categoryTerm(kFav, binds);
            binds << account << serverId;
            db.execute(QStringLiteral("DELETE FROM %1 WHERE %3 AND userid=? AND %2=?")
                           .arg(K::itemTable, K::idColumn, term),
                binds);
            binds = { account, serverId };
            const QString rows = knownRowsTerm(known, binds);
            db.execute(QStringLiteral("UPDATE %1 SET isFav=0 WHERE userid=? AND %2=? AND %3")
                           .arg(K::itemTable, K::idColumn, rows),
                binds);
        }
        out.count = recount(db, K::itemTable, K::categoryTable, account, kFav);
        tx.commit();
        return out;
    });
    co_return co_await job;
}

template QCoro::Task<Toggled> toggle<LiveChannel>(DbConnection &, LiveChannel, KnownRows);
template QCoro::Task<Toggled> toggle<MovieModel>(DbConnection &, MovieModel, KnownRows);
template QCoro::Task<Toggled> toggle<SeriesModel>(DbConnection &, SeriesModel, KnownRows);

} // namespace Favourites
