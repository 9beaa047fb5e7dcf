#pragma once

#include <QString>
#include <QtGlobal>

// How far the long work behind the loader (catalogue downloads, guide installs) has come, so that the
// loader can say more than a spinner on a slow line or a big guide. Workers write, the loader reads on a
// timer; the counts are shared by whatever runs at once, which only makes the figures a sum.
namespace WorkProgress {

// Starts counting afresh (when the loader opens).
void reset();
// Bytes of a reply that have arrived.
void received(qint64 bytes);
// Catalogue items read from a reply, about to be stored.
void itemsRead(qint64 items);
// Guide programmes read so far by the install that reports them.
void programmesRead(qint64 programmes);

// "Received 840 KB", "Received 12.4 MB", "Storing 105,000 items", "Read 250,000 programmes"; "" before
// anything happened.
[[nodiscard]] QString text();

} // namespace WorkProgress
