import QtQuick

// The keys of a TV remote as named actions: the arrows (upKey ... rightKey), enterKey (Enter, Return),
// backKey (Escape, Backspace, the Back key), spaceKey, deleteKey, tabKey, backtabKey, pageUpKey,
// pageDownKey, digitKey (with the digit) and letterKey (with the character). Each action is a function or
// null; a key whose action is null, or returns false, is left to the items below (a list's own arrows, the
// page's back key, Tab's way through the window). Used as the focused item itself (a full-screen player),
// or by another item that forwards its keys: `Keys.onPressed: (event) => remoteKeys.handle(event)`.
Item {
    id: keys
    property var upKey: null
    property var downKey: null
    property var leftKey: null
    property var rightKey: null
    property var enterKey: null
    property var backKey: null
    property var spaceKey: null
    property var deleteKey: null
    property var tabKey: null
    property var backtabKey: null
    property var pageUpKey: null
    property var pageDownKey: null
    property var digitKey: null // (digit)
    property var letterKey: null // (text): a printable character other than a digit or a space

    // The name of the action a key press stands for, "" for none.
    function actionOf(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return ""
        switch (event.key) {
        case Qt.Key_Up: return "upKey"
        case Qt.Key_Down: return "downKey"
        case Qt.Key_Left: return "leftKey"
        case Qt.Key_Right: return "rightKey"
        case Qt.Key_Return:
        case Qt.Key_Enter: return "enterKey"
        case Qt.Key_Escape:
        case Qt.Key_Back:
        case Qt.Key_Backspace: return "backKey"
        case Qt.Key_Space: return "spaceKey"
        case Qt.Key_Delete: return "deleteKey"
        case Qt.Key_Tab: return "tabKey"
        case Qt.Key_Backtab: return "backtabKey"
        case Qt.Key_PageUp: return "pageUpKey"
        case Qt.Key_PageDown: return "pageDownKey"
        }
        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9)
            return "digitKey"
        if (event.text.length === 1 && event.text > " " && event.text !== "\u007f")
            return "letterKey"
        return ""
    }

    function handle(event) {
        const name = actionOf(event)
        const action = name === "" ? null : keys[name]
        if (typeof action !== "function")
            return false
        let result
        if (name === "digitKey")
            result = action(event.key - Qt.Key_0)
        else if (name === "letterKey")
            result = action(event.text)
        else
            result = action()
        event.accepted = result !== false
        return event.accepted
    }

    Keys.onPressed: (event) => keys.handle(event)
}
