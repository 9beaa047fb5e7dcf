import QtQuick
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The first screen: the logo while the preferences are prepared and the start-up route is decided.
ScreenPage {
    id: screen
    objectName: "splashScreen"

    Logic.SplashScreen { id: logic }

    Column {
        id: logoColumn
        anchors.centerIn: parent
        scale: Math.min(1, screen.width / Math.max(1, width), screen.height / Math.max(1, height))
        MyLogo {}
        Item { width: 1; height: 20 }
    }

    Component.onCompleted: logic.start()
}
