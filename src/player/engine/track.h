#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

// One stream of an item as the engine lists it. Besides the real tracks, every list holds the engine's
// two pseudo-tracks: "auto" (let the engine choose) and "no" (none of this kind).
class PlayerTrack
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString codec MEMBER codec)

public:
    QString id; // "auto", "no" or the engine's track number as text
    QString type; // "video", "audio" or "sub"
    QString title; // may be empty
    QString language; // the language tag as the stream carries it; may be empty
    QString codec;

    static PlayerTrack autoTrack(const QString &type) { return { QStringLiteral("auto"), type, {}, {}, {} }; }
    static PlayerTrack noTrack(const QString &type) { return { QStringLiteral("no"), type, {}, {}, {} }; }

    [[nodiscard]] bool isAuto() const { return id == QLatin1String("auto"); }
    [[nodiscard]] bool isNo() const { return id == QLatin1String("no"); }

    // Tracks are the same when they name the same stream of the same kind.
    bool operator==(const PlayerTrack &o) const
    {
        return id == o.id && type == o.type && title == o.title && language == o.language && codec == o.codec;
    }
    bool operator!=(const PlayerTrack &o) const { return !(*this == o); }

    [[nodiscard]] QVariantMap toVariant() const;
};

// The three lists of available tracks, each starting with the "auto" and "no" pseudo-tracks.
struct PlayerTrackLists
{
    QList<PlayerTrack> video { PlayerTrack::autoTrack(QStringLiteral("video")),
        PlayerTrack::noTrack(QStringLiteral("video")) };
    QList<PlayerTrack> audio { PlayerTrack::autoTrack(QStringLiteral("audio")),
        PlayerTrack::noTrack(QStringLiteral("audio")) };
    QList<PlayerTrack> subtitle { PlayerTrack::autoTrack(QStringLiteral("sub")),
        PlayerTrack::noTrack(QStringLiteral("sub")) };

    bool operator==(const PlayerTrackLists &o) const = default;
};

// The three tracks in use.
struct PlayerTrackSelection
{
    PlayerTrack video = PlayerTrack::autoTrack(QStringLiteral("video"));
    PlayerTrack audio = PlayerTrack::autoTrack(QStringLiteral("audio"));
    PlayerTrack subtitle = PlayerTrack::autoTrack(QStringLiteral("sub"));

    bool operator==(const PlayerTrackSelection &o) const = default;
};

namespace PlayerTracks {
// The row text of the track selector: "Auto", the column's "Disable ..." label, the language tag, or, for
// a track without one, its title, else "Track" and its number.
QString label(const PlayerTrack &track, const QString &noLabel);
QVariantList toVariantList(const QList<PlayerTrack> &tracks);
} // namespace PlayerTracks

Q_DECLARE_METATYPE(PlayerTrack)
Q_DECLARE_METATYPE(PlayerTrackLists)
Q_DECLARE_METATYPE(PlayerTrackSelection)
