#pragma once

#include <QObject>
#include <QString>

// The values that describe one player: what the engine reports (playing, buffering, position, duration),
// what the controls set (volume, mute, whether they are shown) and the title over the video. Each player
// owns one; its controls bind to it, and the shared state's fields of the same names read the active
// player's (DbHelper::playerState).
//
// Each value has its own change signal, sent only when the value changes: a position event updates the
// time row and nothing else.
class PlayerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering WRITE setBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText WRITE setPositionText NOTIFY positionTextChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool mute READ mute WRITE setMute NOTIFY muteChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown WRITE setControlsShown NOTIFY controlsShownChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    // Milliseconds.
    [[nodiscard]] double position() const { return m_position; }
    // H:MM:SS (hours without leading zeros).
    [[nodiscard]] QString positionText() const { return m_positionText; }
    // Milliseconds; 0 while unknown.
    [[nodiscard]] double duration() const { return m_duration; }
    // 0 to 1.
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] bool mute() const { return m_mute; }
    [[nodiscard]] bool controlsShown() const { return m_controlsShown; }
    [[nodiscard]] QString title() const { return m_title; }

    void setPlaying(bool v);
    void setBuffering(bool v);
    void setPosition(double ms);
    void setPositionText(const QString &text);
    void setDuration(double ms);
    void setVolume(double v);
    void setMute(bool v);
    void setControlsShown(bool v);
    void setTitle(const QString &title);

    // Takes over every value of `other` (the shared state keeps a player's last values when it goes).
    void assign(const PlayerState &other);

Q_SIGNALS:
    void playingChanged();
    void bufferingChanged();
    void positionChanged();
    void positionTextChanged();
    void durationChanged();
    void volumeChanged();
    void muteChanged();
    void controlsShownChanged();
    void titleChanged();

private:
    bool m_playing = false;
    bool m_buffering = false;
    double m_position = 0;
    QString m_positionText = QStringLiteral("00:00");
    double m_duration = 0;
    double m_volume = 0;
    bool m_mute = false;
    bool m_controlsShown = false;
    QString m_title;
};
