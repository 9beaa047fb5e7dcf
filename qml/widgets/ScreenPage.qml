import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The frame of every screen: the background picture, and the compact flag measured from the window.
FocusScope {
    id: page
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: Theme.isCompact(windowWidth, windowHeight)
    // Whether this page is the one shown: work that ends after another page was pushed on top (a load,
    // say) must not take the keyboard from that page.
    readonly property bool current: StackView.view ? StackView.view.currentItem === page : true
    // What takes the keyboard when the navigation shows the page (its main list, say). Coming back to the
    // page, the keyboard goes where it was.
    property Item initialFocusItem: null

    // Called by the navigation each time it shows the page.
    function takeKeyboard() {
        page.forceActiveFocus()
        const window = Window.window
        const within = window ? window.activeFocusItem : null
        if (initialFocusItem && (!within || within === page))
            initialFocusItem.forceActiveFocus()
    }

    // A page the window made itself and pushed as an object (MyWidget.push) is not the stack's to
    // destroy: it goes once off the stack.
    property bool destroyWhenRemoved: false
    StackView.onRemoved: if (destroyWhenRemoved) page.destroy()

    Background { z: -1 }
}
