import QtQuick
import Zentora.Core 1.0

// The live sort choice: the sections' sort dialog at the live screen's fixed size, marking the live sort.
SortDialog {
    objectName: "sortLiveDialog"
    value: Globals.liveSortValue
    width: 300
    height: 50 + 4 * 48 + 16
    textSize: 16
}
