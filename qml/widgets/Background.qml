import QtQuick
import Zentora.Core 1.0

// The picture behind every screen, covering the whole window, centred.
Image {
    anchors.fill: parent
    source: Globals.image("bg.png")
    fillMode: Image.PreserveAspectCrop
    horizontalAlignment: Image.AlignHCenter
    verticalAlignment: Image.AlignVCenter
    smooth: true
}
