import QtQuick
import Qt5Compat.GraphicalEffects

// A picture recoloured to one colour. The icons are white with alpha, so any tint keeps their shape.
Item {
    id: root
    property url source
    property color tint: "white"
    property int fillMode: Image.PreserveAspectFit

    Image {
        id: picture
        anchors.fill: parent
        source: root.source
        fillMode: root.fillMode
        sourceSize.width: Math.max(1, Math.ceil(root.width * 2))
        sourceSize.height: Math.max(1, Math.ceil(root.height * 2))
        smooth: true
        mipmap: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: picture
        source: picture
        color: root.tint
    }
}
