/*
 * Registers the video engine's types in one QML module. QML can create the view and the screen's
 * player itself; the remaining classes it only receives from C++, to use their properties and
 * enums, and the volume object is one shared instance.
 */
#include "playback/player_qml.h"

#include "engine/mpv_player.h"
#include "engine/system_volume.h"
#include "engine/track.h"
#include "engine/video_controller.h"
#include "engine/video_view.h"
#include "playback/player_core.h"
#include "playback/screen_player.h"
#include "state/playback_source.h"
#include "state/player_state.h"

#include <QQmlEngine>

namespace ZentoraPlayer {
void registerQmlTypes()
{
    // A second call returns here, so nothing is registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    qRegisterMetaType<PlayerTrack>();
    qRegisterMetaType<PlayerTrackLists>();
    qRegisterMetaType<PlayerTrackSelection>();
    const char *uri = "Zentora.Player";
    qmlRegisterType<VideoView>(uri, 1, 0, "VideoView");
    // Uncreatable still lets QML name the type and its Kind values; the text is the error reported
    // when QML tries to create one.
    qmlRegisterUncreatableType<PlayerCore>(
        uri, 1, 0, "PlayerCore", QStringLiteral("made by the player screens"));
    qmlRegisterType<ScreenPlayer>(uri, 1, 0, "ScreenPlayer");
    // The former name of the live preview's player: a ScreenPlayer of the live kind (its default).
    qmlRegisterType<ScreenPlayer>(uri, 1, 0, "LivePlayer");
    qmlRegisterUncreatableType<PlayerState>(
        uri, 1, 0, "PlayerState", QStringLiteral("owned by a PlayerCore"));
    qmlRegisterUncreatableType<PlaybackSource>(
        uri, 1, 0, "PlaybackSource", QStringLiteral("the screens that play something are sources"));
    qmlRegisterUncreatableType<MpvPlayer>(uri, 1, 0, "MpvPlayer", QStringLiteral("made by a PlayerCore"));
    qmlRegisterUncreatableType<VideoController>(
        uri, 1, 0, "VideoController", QStringLiteral("made by a PlayerCore"));
    qmlRegisterSingletonInstance(uri, 1, 0, "SystemVolume", &SystemVolume::instance());
}
} // namespace ZentoraPlayer
