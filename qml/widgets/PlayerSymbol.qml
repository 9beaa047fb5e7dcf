import QtQuick
import QtQuick.Shapes

// The player's drawn symbols that are not pictures of images/: "volume" (a loudspeaker with sound
// waves), "muted" (the loudspeaker crossed out) and "lock" (a closed padlock), on a 24 by 24 grid scaled
// to the item's size.
Item {
    id: symbol
    property string kind: "volume"
    property color color: "white"
    width: 24
    height: 24

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        transform: Scale { xScale: symbol.width / 24; yScale: symbol.height / 24 }
        // The solid parts.
        ShapePath {
            strokeWidth: -1
            fillColor: symbol.color
            PathSvg {
                path: symbol.kind === "lock"
                      ? "M5 10.5 H19 A1 1 0 0 1 20 11.5 V20 A1 1 0 0 1 19 21 H5 A1 1 0 0 1 4 20 V11.5 A1 1 0 0 1 5 10.5 Z"
                      : "M3 9 H7 L12.5 4 V20 L7 15 H3 Z"
            }
        }
        // The lines: waves, the cross or the shackle.
        ShapePath {
            strokeColor: symbol.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: {
                    switch (symbol.kind) {
                    case "muted":
                        return "M16 9 L22 15 M22 9 L16 15"
                    case "lock":
                        return "M8 10.5 V7.5 A4 4 0 0 1 16 7.5 V10.5"
                    default:
                        return "M15.5 8.8 A4.5 4.5 0 0 1 15.5 15.2 M17.8 5.8 A8.5 8.5 0 0 1 17.8 18.2"
                    }
                }
            }
        }
    }
}
