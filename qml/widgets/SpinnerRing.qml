import QtQuick

// A white progress ring that keeps turning while visible. The ring is painted once into a picture and
// the picture turns: a shape drawn through a multisampled layer cost the software renderer new shader
// variants (and a resolve pass) on the first screen that showed a ring.
Item {
    id: ring
    property color color: "white"
    property real lineWidth: 4
    width: 40
    height: 40
    onColorChanged: arc.requestPaint()
    onLineWidthChanged: arc.requestPaint()

    Canvas {
        id: arc
        anchors.fill: parent
        renderTarget: Canvas.Image
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = ring.color
            ctx.lineWidth = ring.lineWidth
            ctx.lineCap = "round"
            ctx.beginPath()
            // Three quarters of a circle, clockwise from the top.
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2 - ring.lineWidth, -Math.PI / 2, Math.PI, false)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: ring.visible
        }
    }
}
