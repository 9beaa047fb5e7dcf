import QtQuick

// A picture recoloured to one colour. The icons are white with alpha, so any tint keeps their shape. The
// colour is put in the pixels when the picture loads (the "tint" image provider), not by a shader effect.
Item {
    id: root
    property url source
    property color tint: "white"
    property int fillMode: Image.PreserveAspectFit

    // The picture is asked for once the box has its size, at twice that size, with its address and size
    // given together (the size first): bound separately, each icon of a new screen was read at 1 by 1,
    // then at its width, then at its full size, all on the UI thread.
    function load() {
        const w = Math.ceil(width * 2), h = Math.ceil(height * 2)
        if (source.toString() === "" || w <= 0 || h <= 0) {
            picture.source = ""
            return
        }
        // The colour as QML writes it, without its "#": "rrggbb", or "aarrggbb" when not opaque.
        const address = "image://tint/" + tint.toString().substring(1) + "/" + source
        if (address !== picture.source.toString() && (picture.sourceSize.width !== w || picture.sourceSize.height !== h))
            picture.source = "" // not the old picture at the new size
        picture.sourceSize = Qt.size(w, h)
        picture.source = address
    }
    onWidthChanged: load()
    onHeightChanged: load()
    onSourceChanged: load()
    onTintChanged: load()
    Component.onCompleted: load()

    Image {
        id: picture
        anchors.fill: parent
        fillMode: root.fillMode
        smooth: true
        mipmap: true
    }
}
