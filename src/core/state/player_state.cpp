/*
 * Implements the setters of PlayerState through one helper that compares, stores and then signals.
 * Copying a whole state takes the same path, so bindings hear only of values that differ.
 */
#include "state/player_state.h"

namespace {
template<typename T, typename Signal>
void assignValue(PlayerState *self, T &field, const T &value, Signal changed)
{
    // Compared exactly, with no tolerance: a position going from 1000 to 1000.5 signals, a second
    // 1000 does not.
    if (field == value) return;
    // Stored before the signal, so that a directly connected handler calling the getter reads the
    // new value.
    field = value;
    Q_EMIT(self->*changed)();
}
} // namespace

void PlayerState::setPlaying(bool v)
{
    assignValue(this, m_playing, v, &PlayerState::playingChanged);
}

void PlayerState::setBuffering(bool v)
{
    assignValue(this, m_buffering, v, &PlayerState::bufferingChanged);
}

void PlayerState::setPosition(double ms)
{
    assignValue(this, m_position, ms, &PlayerState::positionChanged);
}

void PlayerState::setPositionText(const QString &text)
{
    assignValue(this, m_positionText, text, &PlayerState::positionTextChanged);
}

void PlayerState::setDuration(double ms)
{
    assignValue(this, m_duration, ms, &PlayerState::durationChanged);
}

void PlayerState::setVolume(double v)
{
    assignValue(this, m_volume, v, &PlayerState::volumeChanged);
}

void PlayerState::setMute(bool v)
{
    assignValue(this, m_mute, v, &PlayerState::muteChanged);
}

void PlayerState::setControlsShown(bool v)
{
    assignValue(this, m_controlsShown, v, &PlayerState::controlsShownChanged);
}

void PlayerState::setTitle(const QString &title)
{
    assignValue(this, m_title, title, &PlayerState::titleChanged);
}

// The values move one at a time, each with its own signal: a handler of playingChanged can still
// read the old title here.
void PlayerState::assign(const PlayerState &other)
{
    setPlaying(other.playing());
    setBuffering(other.buffering());
    setPosition(other.position());
    setPositionText(other.positionText());
    setDuration(other.duration());
    setVolume(other.volume());
    setMute(other.mute());
    setControlsShown(other.controlsShown());
    setTitle(other.title());
}
