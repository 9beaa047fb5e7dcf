#pragma once

#include <QByteArray>
#include <QString>

// The details of one movie as the server's "get_vod_info" reply gives them, read tolerantly: servers
// send numbers where texts are expected, null for absent values, and "backdrop_path" as a list, a text
// or nothing. Nothing of it is stored; the information screen shows it while it is open.
struct VodInfo
{
    // The reply was a JSON object with an "info" entry (whatever that entry held). False for a body
    // that is empty, not JSON, or another kind of reply (a login refusal, a list).
    bool readable = false;
    QString poster;
    QString backdrop;
    QString director;
    QString releaseDate;
    QString duration;
    QString genre;
    QString cast;
    QString rating;
    QString plot;

    bool operator==(const VodInfo &) const = default;
};

namespace VodInfoReader {

// Reads a reply body. Never throws: whatever cannot be read leaves its detail empty.
VodInfo read(const QByteArray &body);

} // namespace VodInfoReader
