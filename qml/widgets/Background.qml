import QtQuick
import Zentora.Core 1.0

// The picture behind every screen, covering the whole window, centred.
//
// It is decoded at the size it is drawn, so every frame copies it pixel for pixel: drawing the full
// picture scaled down at every frame was half of each frame's work on a software renderer. After a
// resize it is decoded again once the size has settled (a decode takes tens of milliseconds); the
// picture of the old size is stretched meanwhile.
Image {
    id: picture
    anchors.fill: parent
    // Nothing is decoded before the size is known.
    source: decodedSize.width > 0 ? Globals.image("bg.png") : ""
    sourceSize: decodedSize
    fillMode: Image.PreserveAspectCrop
    horizontalAlignment: Image.AlignHCenter
    verticalAlignment: Image.AlignVCenter
    // Pixel for pixel, the nearest texel is the same picture and cheaper to draw; only a stretched one is
    // filtered.
    smooth: decodedSize.width !== width || decodedSize.height !== height

    property size decodedSize: Qt.size(0, 0)

    function follow() {
        if (width <= 0 || height <= 0)
            return
        if (decodedSize.width <= 0)
            decodedSize = Qt.size(width, height)
        else if (decodedSize.width !== width || decodedSize.height !== height)
            settle.restart()
    }
    onWidthChanged: follow()
    onHeightChanged: follow()
    Component.onCompleted: follow()

    Timer {
        id: settle
        interval: 200
        onTriggered: picture.decodedSize = Qt.size(picture.width, picture.height)
    }
}
