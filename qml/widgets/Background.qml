import QtQuick
import Zentora.Core 1.0

// The picture behind every screen, covering the whole window, centred.
//
// It is decoded at the size it is drawn, so every frame copies it pixel for pixel: drawing the full
// picture scaled down at every frame was a third of each frame's work on a software renderer. That
// decode runs off the UI thread; until it is ready (once per size in the program's life: later screens
// find it decoded) the full picture is shown, scaled, as it is quicker to read. After a resize the picture
// is decoded again once the size has settled; the old one is stretched meanwhile.
Item {
    id: background
    objectName: "screenBackground"
    anchors.fill: parent

    readonly property url picture: Globals.image("bg.png")
    // The size the fitted picture is decoded at (none before the first decodeAt).
    readonly property size decodedSize: fitted.source.toString() === "" ? Qt.size(0, 0) : fitted.sourceSize
    // How often the full picture was decoded for this background (tests: a later screen has none).
    property int fullDecodes: 0

    Image {
        id: fitted
        anchors.fill: parent
        asynchronous: true
        // Source and size are set by decodeAt(), the size first: a source given before its size started
        // a decode of the full picture, which missed the one already decoded at this size and sent the
        // fallback below to decode the full picture on the UI thread at every screen.
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        // Pixel for pixel, the nearest texel is the same picture and cheaper to draw; only a stretched
        // one is filtered.
        smooth: background.decodedSize.width !== width || background.decodedSize.height !== height
    }
    Image {
        anchors.fill: parent
        // Only while the fitted picture is being decoded.
        source: fitted.status === Image.Loading ? background.picture : ""
        visible: fitted.status !== Image.Ready
        onStatusChanged: if (status === Image.Ready) background.fullDecodes++
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        smooth: true
    }

    function decodeAt(size) {
        fitted.sourceSize = size
        fitted.source = background.picture
    }
    function follow() {
        if (width <= 0 || height <= 0)
            return
        if (decodedSize.width <= 0)
            decodeAt(Qt.size(width, height))
        else if (decodedSize.width !== width || decodedSize.height !== height)
            settle.restart()
    }
    onWidthChanged: follow()
    onHeightChanged: follow()
    Component.onCompleted: follow()

    Timer {
        id: settle
        interval: 200
        onTriggered: background.decodeAt(Qt.size(background.width, background.height))
    }
}
