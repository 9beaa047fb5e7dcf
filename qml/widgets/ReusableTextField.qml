import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// One-line text field: the hint inside it, a white icon at the left, a translucent black fill with fully
// rounded ends. A hidden field shows "•" for every character and asks for no suggestions.
// keyAction "next" moves to the next field on Enter; "done" emits done(). A search field names the list it
// searches (`escapeTo`): Escape gives that list the keys (the screen's back key is the next Escape), and a
// Backspace with nothing left to delete stays in the field rather than leaving the screen.
TextField {
    id: field
    property string hint
    property url icon
    property bool hidden: false
    property string keyAction: "next"
    property Item escapeTo: null
    signal done()

    width: 450
    height: 50
    placeholderText: hint
    placeholderTextColor: Qt.rgba(1, 1, 1, 0.7)
    color: Theme.fontColor
    selectionColor: Qt.rgba(1, 1, 1, 0.35)
    selectedTextColor: Theme.fontColor
    font.pixelSize: 15
    leftPadding: 52
    rightPadding: 22
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    echoMode: hidden ? TextInput.Password : TextInput.Normal
    passwordCharacter: "•"
    passwordMaskDelay: 0
    inputMethodHints: hidden ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                             : (Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)

    background: Rectangle {
        radius: Math.min(30, height / 2)
        color: Theme.blackTransparent
        border.width: field.activeFocus ? 2 : 0
        border.color: Theme.focusMark

        TintedImage {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            source: field.icon
            tint: Theme.fontColor
        }
    }

    // Text typed elsewhere (a letter pressed on a list) continues here, as if typed in the field.
    function typeText(t) {
        insert(length, t)
        cursorPosition = length
        textEdited()
    }

    Keys.onEscapePressed: (event) => {
        if (escapeTo)
            escapeTo.forceActiveFocus()
        else
            event.accepted = false
    }
    Keys.onPressed: (event) => {
        event.accepted = event.key === Qt.Key_Backspace && escapeTo !== null && length === 0
    }

    onAccepted: {
        if (keyAction === "done") {
            done()
        } else {
            const next = nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
