import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The list over a playing video (movies, series): a strip of categories, then a row of tiles of the
// category shown. What differs between the kinds is data: the two models, the highlighted category and
// the tile. A category chosen changes the row only; a tile chosen is played by the screen, which closes
// the panel. Keyboard: Left/Right move in a row, Up/Down between the strip and the tiles, Enter chooses,
// Escape closes.
Popup {
    id: panel
    objectName: "playerListPanel"
    property var categories: null
    property var items: null
    property int selectedCategory: -1
    property bool compact: false
    // The tile: gets `index` and `model` (the items model's roles), `width` and `height` set.
    property Component tile: null
    // Sizes of the kind: the panel's height and the tiles' width and bottom margin.
    property real panelHeight: compact ? 245 : 380
    property real tileWidth: compact ? 120 : 200
    property real tileBottomMargin: compact ? 10 : 15
    // The tile with the keyboard when the panel opens (the item playing, when the row shows it).
    property int currentTile: 0
    signal categoryChosen(int row)
    signal itemChosen(int row)

    readonly property real windowWidth: Window.window ? Window.window.width : 1280
    readonly property real windowHeight: Window.window ? Window.window.height : 720
    parent: Overlay.overlay
    x: 0
    y: windowHeight - height
    width: windowWidth
    height: panelHeight
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "transparent" }
    background: Item { }
    onOpened: {
        categoryStrip.currentIndex = Math.max(0, panel.selectedCategory)
        categoryStrip.positionViewAtIndex(categoryStrip.currentIndex, ListView.Contain)
        tiles.currentIndex = Math.max(0, Math.min(panel.currentTile, tiles.count - 1))
        tiles.positionViewAtIndex(tiles.currentIndex, ListView.Contain)
        tiles.forceActiveFocus()
    }

    contentItem: FocusScope {
        Rectangle {
            id: stripBand
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: panel.compact ? 50 : 65
            color: Qt.rgba(0, 0, 0, 0.54)
            ListView {
                id: categoryStrip
                objectName: "playerListCategories"
                highlightResizeDuration: 0
                anchors.fill: parent
                orientation: ListView.Horizontal
                clip: true
                model: panel.categories
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                KeyNavigation.down: tiles
                Keys.onReturnPressed: panel.categoryChosen(currentIndex)
                Keys.onEnterPressed: panel.categoryChosen(currentIndex)
                delegate: Item {
                    required property int index
                    required property var model
                    width: 150
                    height: categoryStrip.height
                    Text {
                        anchors.fill: parent
                        anchors.margins: 4
                        text: model.name
                        color: index === panel.selectedCategory ? Theme.accent : "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: panel.compact ? 12 : 15
                    }
                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Qt.rgba(0.5, 0.5, 0.5, 0.5) }
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: 3
                        border.color: Theme.focusMark
                        radius: 6
                        visible: categoryStrip.activeFocus && categoryStrip.currentIndex === index
                    }
                    MouseArea { anchors.fill: parent; onClicked: { categoryStrip.currentIndex = index; panel.categoryChosen(index) } }
                }
            }
        }
        ListView {
            id: tiles
            objectName: "playerListItems"
            highlightResizeDuration: 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: stripBand.bottom
            anchors.bottom: parent.bottom
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            model: panel.items
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            KeyNavigation.up: categoryStrip
            Keys.onReturnPressed: if (count > 0) panel.itemChosen(currentIndex)
            Keys.onEnterPressed: if (count > 0) panel.itemChosen(currentIndex)
            // Another category's items start from the first.
            Connections {
                target: panel.items && panel.items.rowsReplaced ? panel.items : null
                function onRowsReplaced() { tiles.positionViewAtBeginning() }
            }
            delegate: Item {
                id: cell
                required property int index
                required property var model
                width: panel.tileWidth
                height: tiles.height
                Loader {
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    anchors.rightMargin: 5
                    anchors.topMargin: 5
                    anchors.bottomMargin: panel.tileBottomMargin
                    sourceComponent: panel.tile
                    property int index: cell.index
                    property var model: cell.model
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    color: "transparent"
                    border.width: 3
                    border.color: Theme.focusMark
                    radius: 10
                    visible: tiles.activeFocus && tiles.currentIndex === cell.index
                }
            }
        }
    }
}
