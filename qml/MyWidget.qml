import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Zentora.Core 1.0
import "widgets"

// The root: one landscape window, one navigation stack, the loader and the message bar.
ApplicationWindow {
    id: window
    objectName: "zentoraWindow"
    title: "Zentora"
    width: 1280
    height: 720
    minimumWidth: 800
    minimumHeight: 450
    visible: true
    color: "black"
    locale: Qt.locale("en_US")
    font.pixelSize: 15
    palette.windowText: "white"
    palette.text: "white"
    palette.buttonText: "white"
    palette.highlight: Theme.accent
    palette.base: Theme.blackTransparent

    // A page name is its QML file next to this one. A page that does not exist yet is not an error
    // worth leaving the current screen for: it is reported and nothing changes.
    function pageUrl(page) {
        return Qt.resolvedUrl(page + ".qml").toString()
    }
    function pageComponent(page) {
        if (!page)
            return null
        const component = Qt.createComponent(pageUrl(page))
        if (component.status === Component.Error) {
            console.warn("no screen", page, component.errorString())
            return null
        }
        return component
    }
    function replaceAll(page, properties) {
        const component = pageComponent(page)
        if (!component)
            return false
        cancelPendingPush()
        stack.replace(null, component, properties || {}, StackView.Immediate)
        return true
    }
    // The players cover the window as they start (their video goes full screen at once): a fade would
    // only make the window draw the screens under them, frame after frame, while the stream opens.
    readonly property var pagesWithoutFade: ["MoviePlayer", "SeriesPlayerScreen", "CatchupPlayerScreen", "LiveTVScreen"]
    // They leave without one too: the screen under them would fade in over their last frames, and a
    // software renderer compiles its programs again for every item drawn half transparent (about a second
    // of frozen window on leaving the live screen).
    property var pagesLeavingWithoutFade: []
    // A page is made a few objects per frame (incubated) and pushed once whole: made at once, a screen
    // with hundreds of items held the window still for tens of milliseconds, and its first frame after.
    // While one is being made, the screen under it stays; a push of the same page again is dropped (a key
    // pressed twice opens one page) and others wait their turn (a page that goes straight on to another
    // as it starts); going back cancels them.
    // The players are made at once: their stream opens only once they are made, and they cover the
    // window as they start.
    property var pendingPush: null
    readonly property var pagesMadeAtOnce: ["MoviePlayer", "SeriesPlayerScreen", "CatchupPlayerScreen"]
    property var queuedPushes: []
    function push(page, properties) {
        if (pendingPush) {
            if (page !== pendingPush.page)
                queuedPushes = queuedPushes.concat([{ page: page, properties: properties }])
            return true
        }
        const component = pageComponent(page)
        if (!component)
            return false
        const initial = Object.assign({ visible: false, destroyWhenRemoved: true }, properties || {})
        const incubator = component.incubateObject(stack, initial,
                                                   pagesMadeAtOnce.includes(page) ? Qt.Synchronous : Qt.Asynchronous)
        if (!incubator) {
            console.warn("screen", page, "could not be made")
            return false
        }
        const pending = { page: page, cancelled: false }
        const finish = () => {
            if (pendingPush === pending)
                pendingPush = null
            if (incubator.status === Component.Error) {
                console.warn("screen", page, "could not be made")
                queuedPushes = []
                return
            }
            const item = incubator.object
            if (pending.cancelled) {
                item.destroy()
                return
            }
            const immediate = pagesWithoutFade.includes(page)
            stack.push(item, {}, immediate ? StackView.Immediate : StackView.Transition)
            if (immediate)
                pagesLeavingWithoutFade = pagesLeavingWithoutFade.filter(p => p).concat([item])
            const queued = queuedPushes
            queuedPushes = []
            for (const next of queued)
                push(next.page, next.properties)
        }
        if (incubator.status === Component.Loading) {
            pendingPush = pending
            incubator.onStatusChanged = finish
        } else {
            finish()
        }
        return true
    }
    function cancelPendingPush() {
        if (!pendingPush)
            return false
        pendingPush.cancelled = true
        pendingPush = null
        queuedPushes = []
        return true
    }
    function goBack() {
        if (Nav.loaderShown)
            return false
        if (cancelPendingPush())
            return true
        if (stack.depth <= 1 || stack.busy)
            return false
        const leaving = stack.currentItem
        const immediate = pagesLeavingWithoutFade.includes(leaving)
        pagesLeavingWithoutFade = pagesLeavingWithoutFade.filter(p => p && p !== leaving)
        stack.pop(immediate ? StackView.Immediate : StackView.Transition)
        return true
    }
    function toggleFullScreen() {
        window.visibility = window.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
    }

    Background { }

    // Drawn once, under the first screen after the splash, while the user looks at it (see the file).
    Loader {
        id: warmup
        active: false
        sourceComponent: FirstFrameWarmup { }
        property bool done: false
        function begin() {
            if (done)
                return
            done = true
            warmupStart.start()
        }
        // The live screen's file is compiled meanwhile (on the engine's loader thread), so that its first
        // opening only makes its items.
        property var liveScreen: null
        Timer {
            id: warmupStart
            interval: 150
            onTriggered: {
                warmup.liveScreen = Qt.createComponent(window.pageUrl("LiveTVScreen"), Component.Asynchronous)
                warmup.active = true
                warmupEnd.start()
            }
        }
        Timer { id: warmupEnd; interval: 300; onTriggered: warmup.active = false }
    }

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
        initialItem: window.pageUrl("SplashScreen")

        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

        // The page shown takes the keyboard at once (its main list, when it names one).
        onCurrentItemChanged: {
            if (!currentItem)
                return
            if (currentItem.objectName !== "splashScreen")
                warmup.begin()
            if (typeof currentItem.takeKeyboard === "function")
                currentItem.takeKeyboard()
            else
                currentItem.forceActiveFocus()
        }
        Keys.onEscapePressed: (event) => { event.accepted = window.goBack() }
        Keys.onBackPressed: (event) => { event.accepted = window.goBack() }
        // Backspace goes back too, like a remote's back key, except while editing text.
        Keys.onPressed: (event) => {
            const focused = window.activeFocusItem
            if (event.key === Qt.Key_Backspace && !(focused && "cursorPosition" in focused))
                event.accepted = window.goBack()
        }
    }

    CustomDialogLoader { id: loader }

    SnackBar { id: snackBar }

    Connections {
        target: Nav
        function onReplaceAllRequested(page, properties) { window.replaceAll(page, properties) }
        function onPushRequested(page, properties) { window.push(page, properties) }
        function onPopRequested() { window.goBack() }
        function onLoaderShownChanged() {
            if (Nav.loaderShown)
                loader.open()
            else
                loader.close()
        }
    }
    Connections {
        target: Globals
        function onSnackBarRequested(text) { snackBar.show(text) }
    }

    Shortcut {
        sequence: "F11"
        context: Qt.ApplicationShortcut
        onActivated: window.toggleFullScreen()
    }
}
