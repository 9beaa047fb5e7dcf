import QtQuick

// A picture recoloured to one colour. The icons are white with alpha, so any tint keeps their shape. The
// colour is put in the pixels when the picture loads (the "tint" image provider), not by a shader effect.
Item {
    id: root
    property url source
    property color tint: "white"
    property int fillMode: Image.PreserveAspectFit

    Image {
        anchors.fill: parent
        // The colour as QML writes it, without its "#": "rrggbb", or "aarrggbb" when not opaque.
        source: root.source.toString() === "" ? ""
            : "image://tint/" + root.tint.toString().substring(1) + "/" + root.source
        fillMode: root.fillMode
        sourceSize.width: Math.max(1, Math.ceil(root.width * 2))
        sourceSize.height: Math.max(1, Math.ceil(root.height * 2))
        smooth: true
        mipmap: true
    }
}
