import QtQuick
import Zentora.Core 1.0

// The pieces of the live screen, drawn once under the page shown, out of sight. A software renderer
// compiles a program for each new kind of drawing the first time it meets it, on the frame that shows
// it: tens of milliseconds each, which would otherwise hold up the live screen's first frames.
Item {
    Column {
        width: 400
        // The panel anchors itself to the top of its parent: a parent of its own in the column.
        Item {
            width: 400
            height: 90
            UpperPanel {
                rightMargin: 10
                PlayerButton { width: 45; height: 45; margin: 4; image: Globals.image("home.png") }
                PlayerButton { width: 45; height: 45; margin: 4; image: Globals.image("sort.png") }
            }
        }
        ReusableTextField { width: 400; height: 42; hint: "Search Channels"; text: "a" }
        ReusableTextField { width: 400; height: 42; hint: "Search Category" }
        ListBlock {
            width: 400
            height: 180
            model: 3
            delegate: ChannelTemplate {
                required property int index
                width: 400
                num: String(index + 1)
                name: "Warm up"
                fav: index === 1
                recent: index === 2
                rowIndex: index
                selectedIndex: 0
            }
        }
        ListBlock {
            width: 400
            height: 120
            model: 2
            delegate: CategoryTemplate {
                required property int index
                width: 400
                name: "Warm up"
                countText: "2"
                rowIndex: index
                selectedIndex: 0
            }
        }
        SpinnerRing { width: 40; height: 40 }
    }
    LiveSideEpg { x: 420; width: 400; height: 300 }
    Rectangle { x: 840; width: 400; height: 300; color: "black" }
}
