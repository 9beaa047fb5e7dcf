#pragma once

// Makes the video engine reachable from QML: import Zentora.Player 1.0 gives the VideoView item, the
// ScreenPlayer, the PlayerCore with its PlayerState, player and controller types (made by the screens), the
// PlaybackSource type the screens hand their players, and the SystemVolume singleton. Called
// once by main and by QML tests, after the application object exists.
namespace ZentoraPlayer {
void registerQmlTypes();
}
