import QtQuick
import Zentora.Core 1.0

// The wordmark at its own size at the left of every upper panel: 20 from the left, 2 from the other edges.
Item {
    implicitWidth: logo.implicitWidth + 20 + 2
    implicitHeight: logo.implicitHeight + 4

    Image {
        id: logo
        objectName: "panelLogo"
        x: 20
        y: 2
        source: Globals.image("Logo.png")
        smooth: true
    }
}
