import QtQuick
import QtQuick.Shapes

// Small line icons that are not pictures of images/: "message", "check", "bin", "clock", "refresh",
// "link" and "close", drawn on a 24 by 24 grid and scaled to the item's size.
Item {
    id: icon
    property string kind: "close"
    property color color: "white"
    property real lineWidth: 2
    width: 24
    height: 24

    // Drawn on its 24 by 24 grid and then scaled as a whole: a layer the size of the item, with the
    // path scaled inside it, cut off every stroke that reached beyond the item's own size.
    Shape {
        width: 24
        height: 24
        layer.enabled: true
        layer.samples: 4
        transform: Scale { xScale: icon.width / 24; yScale: icon.height / 24 }
        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.lineWidth * 24 / Math.max(1, icon.width)
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: {
                    switch (icon.kind) {
                    case "message":
                        return "M4 4 H20 A1 1 0 0 1 21 5 V16 A1 1 0 0 1 20 17 H8 L4 21 V5 A1 1 0 0 1 4 4 Z M7.5 9 H17.5 M7.5 12.5 H14"
                    case "check":
                        return "M4.5 12.5 L9.5 17.5 L19.5 6.5"
                    case "clock":
                        return "M12 3 A9 9 0 1 1 11.99 3 Z M12 7 V12 L15.5 14"
                    case "bin":
                        return "M4 6.5 H20 M9.5 6.5 V4 H14.5 V6.5 M6 6.5 L7 20 H17 L18 6.5 M10 10 V16.5 M14 10 V16.5"
                    case "refresh":
                        return "M19 12 A7 7 0 1 1 16.5 6.6 M17 3 V7 H13"
                    case "link":
                        return "M10 14 L14 10 M11 7 L13 5 A3.5 3.5 0 0 1 19 10 L17 12 M13 17 L11 19 A3.5 3.5 0 0 1 5 14 L7 12"
                    default:
                        return "M6 6 L18 18 M18 6 L6 18"
                    }
                }
            }
        }
    }
}
