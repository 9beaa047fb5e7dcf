import QtQuick

// The mark that takes a row out of "CONTINUE WATCHING": a dark square with a white cross, centred in its
// parent. Made only while it is shown: list rows are made by the dozen at every new search or category,
// and the cross (a shape drawn through a layer) cost more to make than the rest of a row.
Loader {
    id: mark
    property bool shown: false
    property real size: 22
    property real iconSize: 14
    anchors.centerIn: parent
    width: size
    height: size
    active: shown
    visible: shown
    sourceComponent: Rectangle {
        radius: 3
        color: Qt.rgba(0, 0, 0, 0.6)
        LineIcon { anchors.centerIn: parent; width: mark.iconSize; height: mark.iconSize; kind: "close"; color: "white" }
    }
}
