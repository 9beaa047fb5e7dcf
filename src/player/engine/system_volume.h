#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class MpvPlayer;

// The computer's output volume: the default sink of the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) reached with libpulse. Where no sound server answers, the same operations act on
// the engine's own volume of every player, so the controls still work.
//
// Reads return the last known state and never wait; a change is applied to that state at once and sent
// to the server without waiting for its answer.
class SystemVolume : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY changed)
    Q_PROPERTY(bool systemMixer READ systemMixer NOTIFY changed)

public:
    static SystemVolume &instance();
    ~SystemVolume() override;

    // 0 to 1.
    [[nodiscard]] double volume() const;
    [[nodiscard]] bool muted() const;
    // A level above 0 also lifts a mute, so the picture of the mute button stays true.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setMuted(bool muted);
    Q_INVOKABLE void toggleMute();
    // True when a sound server answered and its default output is known.
    [[nodiscard]] bool systemMixer() const;

    // Players whose own volume carries the level where there is no sound server.
    void attachPlayer(MpvPlayer *player);
    // Stops using the sound server (for tests of the engine-volume path).
    void useEngineVolumeOnly();

    struct Pulse;

Q_SIGNALS:
    void changed();

private:
    SystemVolume();
    void applyToPlayers();
    void onPulseState();

    std::unique_ptr<Pulse> m_pulse;
    QList<QPointer<MpvPlayer>> m_players;
    double m_engineVolume = 1.0;
    bool m_engineMuted = false;
};
