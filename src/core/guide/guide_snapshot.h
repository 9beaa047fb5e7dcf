#pragma once

// The load snapshot of an account's stored guide: what loading it needs of its EPG rows (row ids,
// channels, times, titles; the compact guide without its descriptions), written by this program in the
// transaction that writes the rows. Loading a million programmes from it reads some tens of megabytes
// instead of every page of the rows, whose descriptions are most of their bytes.
//
// It is used only while it matches the rows: EPG's sequence is the one it recorded (no row inserted
// since), the first and last of its rows are still the account's (not deleted), no row was updated since
// (the schema's trigger drops every snapshot), and the local zone, whose rules turn the stored times into
// instants, is the same. Anything else loads from the rows.

#include "guide/epg_guide.h"

#include <optional>
#include <string_view>

class SqliteDb;

namespace GuideSnapshot {

// EPG's sequence: the largest row id ever given, moved by every insert.
qint64 sequence(SqliteDb &db);

// Inside the transaction that replaced the account's rows, begun when EPG's sequence was `before`
// (after forget()): records `guide`, which must be those rows as a load from them gives them, and keeps
// the other accounts' snapshots that matched their rows before matching them. A null guide leaves the
// account without a snapshot.
void store(SqliteDb &db, std::string_view key, qint64 before, const EpgGuide *guide);

// Inside the transaction that deletes the account's rows (or every account's when no key is given).
void forget(SqliteDb &db, std::optional<std::string_view> key);

// The account's guide from its snapshot when that matches the stored rows, else nullopt. Run it inside a
// read transaction, so that the checks and the read see the same file. The guide keeps descriptions
// when asked (a database in memory) and else reads them through `descriptions`.
std::optional<EpgGuide> load(
    SqliteDb &db, const QString &key, bool keepDescriptions, std::shared_ptr<DescriptionSource> descriptions);

} // namespace GuideSnapshot
