import QtQuick
import Zentora.Core 1.0

// The wordmark, 200 wide.
Image {
    source: Globals.image("Logo.png")
    width: 200
    height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 54
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}
