import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// A list as every screen shows one: a spinner while its model loads, rows made lazily as they scroll
// into sight (a ListView, or a GridView of posters with `grid`), a focus frame on the current row while
// the list has the keyboard (round the whole block while it is empty), Enter (or Return) to open the
// current row, Page Up and Page Down by a screenful, and a typed letter starts the list's search
// (`searchField`). Digits go to the search too, unless `digitsSearch` is false: then they come as
// digitTyped() (a channel number, say). Space does what a click on the current row's mark does (a
// delegate with a markClicked() signal: its heart, or the clear mark of a watched row); Delete does it
// only where the mark takes the row out (a favourite, a watched row), never to add one.
//
// The model is a rows model (count, loading) or any list model. `name` names the inner view, which tests
// and callers reach (currentIndex, contentY, itemAtIndex). Arrows move within the view; a key the view
// does not use (Left of a list, Up on its first row) goes on to the block's KeyNavigation.
FocusScope {
    id: block
    property var model: null
    property Component delegate: null
    property string name
    property bool grid: false
    // A strip that scrolls sideways (Left and Right move; Up and Down go on to KeyNavigation).
    property bool horizontal: false
    // Grid cells; a list's rows take their delegates' heights.
    property real cellWidth: 150
    property real cellHeight: 200
    property real spacing: 1
    property bool loading: block.model && block.model.loading !== undefined ? block.model.loading : false
    property Item searchField: null
    property bool digitsSearch: true
    // Rows leaving the list wait in a pool for the next rows instead of being destroyed and made again:
    // for lists whose rows change wholesale often (a search typed letter by letter), with delegates that
    // keep nothing of their row but what the model gives them.
    property bool reuseItems: false
    property int currentIndex: 0
    readonly property int count: view ? view.count : 0
    readonly property Item view: loader.item
    readonly property alias keys: remoteKeys
    signal activated(int index)
    signal digitTyped(int digit)

    function positionViewAtIndex(index, mode) {
        if (view)
            view.positionViewAtIndex(index, mode)
    }
    function positionViewAtBeginning() {
        if (view)
            view.positionViewAtBeginning()
    }
    function itemAtIndex(index) {
        return view ? view.itemAtIndex(index) : null
    }
    // Rows of one screenful: what Page Up and Page Down move by.
    function pageRows() {
        if (!view)
            return 1
        if (block.grid) {
            const columns = Math.max(1, Math.floor(view.width / view.cellWidth))
            return columns * Math.max(1, Math.floor(view.height / view.cellHeight))
        }
        const rowHeight = view.currentItem ? view.currentItem.height + view.spacing : 50
        return Math.max(1, Math.floor(view.height / rowHeight))
    }
    function moveBy(rows) {
        if (!view || view.count === 0)
            return
        block.currentIndex = Math.max(0, Math.min(view.count - 1, view.currentIndex + rows))
        view.positionViewAtIndex(block.currentIndex, block.grid ? GridView.Contain : ListView.Contain)
    }
    // The current row's mark, as its click; false when the row has none (or, `removing`, when its mark
    // would add a favourite), so that the key goes on.
    function clickMark(removing) {
        const row = view ? view.currentItem : null
        if (!row || typeof row.markClicked !== "function")
            return false
        if (removing && !row.fav && !row.recent)
            return false
        row.markClicked()
        return true
    }
    function typeIntoSearch(text) {
        if (!block.searchField)
            return false
        block.searchField.forceActiveFocus()
        block.searchField.typeText(text)
        return true
    }

    onCurrentIndexChanged: if (view && view.currentIndex !== currentIndex) view.currentIndex = currentIndex

    // A rows model that replaced all its rows (another category, a new search) shows them from the top.
    Connections {
        target: block.model && block.model.rowsReplaced ? block.model : null
        function onRowsReplaced() { block.positionViewAtBeginning() }
    }

    RemoteKeys {
        id: remoteKeys
        enterKey: () => { if (block.view && block.view.count > 0) block.activated(block.view.currentIndex); else return false }
        spaceKey: () => block.clickMark(false)
        deleteKey: () => block.clickMark(true)
        pageUpKey: () => block.moveBy(-block.pageRows())
        pageDownKey: () => block.moveBy(block.pageRows())
        letterKey: (text) => block.typeIntoSearch(text)
        digitKey: (d) => { if (block.digitsSearch) return block.typeIntoSearch(String(d)); block.digitTyped(d) }
    }

    // The frame on the current row, above the row, while the list has the keyboard.
    Component {
        id: frame
        Rectangle {
            z: 2
            color: "transparent"
            radius: 8
            border.width: 3
            border.color: Theme.focusMark
            visible: block.activeFocus
        }
    }

    Component {
        id: listView
        ListView {
            objectName: block.name
            clip: true
            spacing: block.spacing
            orientation: block.horizontal ? ListView.Horizontal : ListView.Vertical
            model: block.model
            delegate: block.delegate
            focus: true
            keyNavigationEnabled: true
            highlight: frame
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            reuseItems: block.reuseItems
            currentIndex: block.currentIndex
            onCurrentIndexChanged: if (block.currentIndex !== currentIndex) block.currentIndex = currentIndex
            Keys.onPressed: (event) => remoteKeys.handle(event)
            ScrollBar.vertical: ScrollBar { }
        }
    }
    Component {
        id: gridView
        GridView {
            objectName: block.name
            clip: true
            cellWidth: block.cellWidth
            cellHeight: block.cellHeight
            // A row of posters ready above and below what is shown, no more: posters are big.
            cacheBuffer: block.cellHeight
            model: block.model
            delegate: block.delegate
            focus: true
            keyNavigationEnabled: true
            highlight: frame
            highlightMoveDuration: 0
            currentIndex: block.currentIndex
            onCurrentIndexChanged: if (block.currentIndex !== currentIndex) block.currentIndex = currentIndex
            Keys.onPressed: (event) => remoteKeys.handle(event)
            ScrollBar.vertical: ScrollBar { }
        }
    }
    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: block.grid ? gridView : listView
        // Kept (not hidden) while loading, so that the list can hold the keyboard from the start.
        opacity: block.loading ? 0 : 1
    }
    SpinnerRing {
        anchors.centerIn: parent
        width: 40
        height: 40
        visible: block.loading
    }
    // Empty, the list still shows that it has the keyboard: the frame goes round the whole block.
    Rectangle {
        anchors.fill: parent
        z: 2
        color: "transparent"
        radius: 8
        border.width: 3
        border.color: Theme.focusMark
        visible: block.activeFocus && block.count === 0 && !block.loading
    }
}
