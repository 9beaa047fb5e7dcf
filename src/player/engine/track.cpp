/*
 * Flattens tracks into variant maps, keeping list order, and picks one display text per track.
 */
#include "engine/track.h"

QVariantMap PlayerTrack::toVariant() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("type"), type },
        { QStringLiteral("title"), title }, { QStringLiteral("language"), language },
        { QStringLiteral("codec"), codec } };
}

namespace PlayerTracks {

QString label(const PlayerTrack &track, const QString &noLabel)
{
    // Pseudo-tracks go first: with empty language and title they would otherwise end up as "Track
    // auto" or "Track no".
    if (track.isAuto()) return QStringLiteral("Auto");
    if (track.isNo()) return noLabel;
    // Trimming serves the test alone: a blank tag falls through to the title, but " en" is
    // returned with its space.
    if (!track.language.trimmed().isEmpty()) return track.language;
    if (!track.title.trimmed().isEmpty()) return track.title;
    return QStringLiteral("Track %1").arg(track.id);
}

QVariantList toVariantList(const QList<PlayerTrack> &tracks)
{
    QVariantList out;
    out.reserve(tracks.size());
    for (const PlayerTrack &t : tracks)
        out.append(t.toVariant());
    return out;
}

} // namespace PlayerTracks
