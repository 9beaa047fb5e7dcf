#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What a screen that plays something tells its player, and what the player asks back: the one way a
// player reaches its screen (the player libraries include no screen). The live screen is one for its
// preview; the movie, series and catch-up player screens are one each.
//
// The screen pushes: open this address now (an item was chosen, or the same one again), or let the
// player go (the screen is left). The player pulls, when its engine reports something: the address to
// reopen on a retry, where to resume, whether the playing item is recorded as recently watched and how
// to record it, and whether the screen is still shown. The defaults suit a kind that neither resumes
// nor records (catch-up).
class PlaybackSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The address of the item chosen now, built at the call: a retry reopens it, so catch-up rebuilds its
    // timeshift address from the current show here. Empty when there is nothing to open. It carries the
    // password: never log it.
    [[nodiscard]] virtual QString playbackUrl() const = 0;

    // Where the item starts (ms), applied at every duration event, so also after each reopen; none for
    // kinds that do not resume.
    [[nodiscard]] virtual std::optional<double> resumePosition() const { return std::nullopt; }

    // Whether the playing item needs no record as recently watched (it is already recorded, or the kind
    // records nothing). The player asks at its first buffered data, once per opening.
    [[nodiscard]] virtual bool playingRecorded() { return true; }
    // Records the playing item as recently watched; yields the new value of the recording gate.
    virtual QCoro::Task<bool> recordPlaying() { co_return true; }

    // Whether the screen is still shown: a retry tick of a screen on its way out opens nothing.
    [[nodiscard]] virtual bool playbackShown() const { return true; }

    // A tap on the video, before the player acts on it (the live screen refreshes its guide lines).
    virtual void videoTapped() { }

    // The picture of the item chosen now (a channel logo, a poster), as an absolute address; empty when
    // there is none. The desktop's media controls show it.
    [[nodiscard]] virtual QString artworkUrl() const { return {}; }

Q_SIGNALS:
    // The player opens this address now.
    void openStream(const QString &url);
    // The screen is left: the player stops retrying and releases its engine.
    void releasePlayer();
};
