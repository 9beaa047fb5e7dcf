import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic

// The guide sources: a new source by name and address, the sources of every account with the default
// switch, a download from the default now, and delete for the sources the user added. The two fields keep
// their text between openings until a save clears them.
AppDialog {
    id: dialog
    objectName: "epgSourceDialog"
    property bool compact: false
    readonly property color amber: "#FFC107"
    title: "EPG SOURCES"
    titleIcon: Globals.image("Epg.png")
    width: (Overlay.overlay ? Overlay.overlay.width : 800) * (compact ? 1 : 0.6)
    height: (Overlay.overlay ? Overlay.overlay.height : 600) * 0.8
    initialFocus: nameField

    Logic.EpgSourcesDialog {
        id: logic
        db: Db
        onSaved: { nameField.text = ""; urlField.text = "" }
    }
    onAboutToShow: logic.reload()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ReusableTextField {
                id: nameField
                objectName: "epgSourceName"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.preferredHeight: 50
                hint: "Source Name"
                LineIcon { kind: "link"; x: 18; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; color: Theme.fontColor }
                KeyNavigation.tab: urlField
                KeyNavigation.right: urlField
                KeyNavigation.down: sourceList
            }
            ReusableTextField {
                id: urlField
                objectName: "epgSourceUrl"
                Layout.fillWidth: true
                Layout.preferredWidth: dialog.compact ? 3 : 4
                Layout.preferredHeight: 50
                hint: "Enter new EPG source"
                keyAction: "done"
                LineIcon { kind: "link"; x: 18; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; color: Theme.fontColor }
                KeyNavigation.tab: saveButton
                KeyNavigation.backtab: nameField
                KeyNavigation.down: sourceList
                onDone: saveButton.clicked()
            }
            ReusableButton {
                id: saveButton
                objectName: "epgSourceSave"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 50
                label: "SAVE"
                KeyNavigation.tab: sourceList
                KeyNavigation.left: urlField
                KeyNavigation.down: sourceList
                onClicked: logic.save(nameField.text, urlField.text)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            SpinnerRing {
                anchors.centerIn: parent
                width: 44; height: 44
                visible: logic.loading
            }
            ListView {
                id: sourceList
                objectName: "epgSourceList"
                highlightResizeDuration: 0
                anchors.fill: parent
                visible: !logic.loading
                clip: true
                spacing: 10
                model: logic.sources
                keyNavigationEnabled: true
                KeyNavigation.tab: dialog.initialFocus
                // Left and right move between a row's switch, "UPDATE NOW" and delete.
                property int part: 0
                // The row the user is on: a reload of the list (after a switch, say) keeps it.
                property int wanted: 0
                // Only the user's own row change resets the part: a reload that lands after a key
                // press (the list is re-read once the database answers) must not undo it.
                onModelChanged: Qt.callLater(() => { currentIndex = Math.max(0, Math.min(wanted, count - 1)) })
                Keys.onUpPressed: (event) => {
                    if (currentIndex > 0) { decrementCurrentIndex(); wanted = currentIndex; part = 0 }
                    else nameField.forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onDownPressed: { incrementCurrentIndex(); wanted = currentIndex; part = 0 }
                Keys.onRightPressed: part = Math.min(part + 1, currentItem ? currentItem.parts - 1 : 0)
                Keys.onLeftPressed: part = Math.max(0, part - 1)
                Keys.onReturnPressed: if (currentItem) currentItem.activate(part)
                Keys.onEnterPressed: if (currentItem) currentItem.activate(part)
                Keys.onSpacePressed: if (currentItem) currentItem.activate(part)

                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool keyed: sourceList.activeFocus && sourceList.currentIndex === index
                    // The switch, then "UPDATE NOW" on the default row, then delete where allowed.
                    readonly property var actions: {
                        const list = [() => logic.makeDefault(index)]
                        if (modelData.isDefault) list.push(() => logic.updateNow())
                        if (modelData.deletable) list.push(() => logic.remove(index))
                        return list
                    }
                    readonly property int parts: actions.length
                    function activate(part) {
                        sourceList.wanted = index
                        sourceList.part = Math.min(part, parts - 1)
                        actions[Math.min(part, parts - 1)]()
                    }
                    function partOf(kind) {
                        return kind === "switch" ? 0 : kind === "update" ? 1 : (modelData.isDefault ? 2 : 1)
                    }
                    width: sourceList.width
                    height: dialog.compact ? 60 : 70
                    radius: 10
                    color: Qt.rgba(0.8, 0.7, 1.0, 0.3)

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 10
                        Switch {
                            id: defaultSwitch
                            objectName: "epgDefaultSwitch" + row.index
                            checked: row.modelData.isDefault
                            focusPolicy: Qt.NoFocus
                            // Either direction makes this row the default.
                            onToggled: logic.makeDefault(row.index)
                            indicator: Rectangle {
                                implicitWidth: 44; implicitHeight: 24
                                x: defaultSwitch.leftPadding
                                anchors.verticalCenter: parent.verticalCenter
                                radius: 12
                                color: defaultSwitch.checked ? "#4CAF50" : Qt.rgba(1, 1, 1, 0.3)
                                Rectangle {
                                    x: defaultSwitch.checked ? parent.width - width - 2 : 2
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20; height: 20; radius: 10
                                    color: "white"
                                }
                                FocusMark { control: null; visible: row.keyed && sourceList.part === 0; radius: 14 }
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                text: row.modelData.name
                                color: "white"
                                font.pixelSize: 15
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "epgLastUpdate" + row.index
                                width: parent.width
                                textFormat: Text.StyledText
                                text: "Last update <font color=\"" + dialog.amber + "\">" + row.modelData.lastUpdate + "</font>"
                                color: Theme.fontColor
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        AmberButton {
                            objectName: "epgUpdateNow"
                            visible: row.modelData.isDefault
                            focusPolicy: Qt.NoFocus
                            onClicked: logic.updateNow()
                            FocusMark { control: null; visible: row.keyed && sourceList.part === row.partOf("update"); radius: 9 }
                        }
                        AbstractButton {
                            id: deleteButton
                            objectName: "epgDelete" + row.index
                            visible: row.modelData.deletable
                            Layout.preferredWidth: 45
                            Layout.preferredHeight: 45
                            focusPolicy: Qt.NoFocus
                            background: Rectangle {
                                color: deleteButton.down ? Qt.darker(Theme.red, 1.3) : Theme.red
                                FocusMark { control: null; visible: row.keyed && sourceList.part === row.partOf("delete"); radius: 3 }
                            }
                            contentItem: Item {
                                LineIcon { anchors.centerIn: parent; kind: "bin"; width: 24; height: 24; color: "white" }
                            }
                            onClicked: logic.remove(row.index)
                        }
                    }
                }
            }
        }
    }
}
