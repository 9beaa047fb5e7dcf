// The icons' recolouring done when a picture loads: the colour of each pixel, its alpha kept, and the
// size the view asks for; and how often the icon item asks for its picture.
#include "screens/common/tinted_images.h"
#include "ui_harness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The engine's provider, counting the pictures it makes.
class CountingProvider : public TintedImageProvider
{
public:
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        requests << QStringLiteral("%1 %2x%3")
                        .arg(id.section(QLatin1Char('/'), 0, 0))
                        .arg(requestedSize.width())
                        .arg(requestedSize.height());
        return TintedImageProvider::requestImage(id, size, requestedSize);
    }
    static inline QStringList requests;
};

// An icon whose box gets its size after it was made, as a row's or a button's does.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import "widgets"
Window {
    width: 100; height: 100; visible: true
    property alias boxWidth: box.width
    property alias boxHeight: box.height
    property alias tint: icon.tint
    Item {
        id: box
        TintedImage { id: icon; objectName: "icon"; anchors.fill: parent; source: "qrc:/images/heart.png"; tint: "red" }
    }
}
)";

} // namespace

class TestTintedImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pixels_data()
    {
        QTest::addColumn<QRgb>("pixel"); // premultiplied
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QRgb>("expected"); // premultiplied
        QTest::newRow("opaque white, red")
            << qRgba(255, 255, 255, 255) << QColor(Qt::red) << qRgba(255, 0, 0, 255);
        QTest::newRow("half-transparent white, red")
            << qRgba(128, 128, 128, 128) << QColor(Qt::red) << qRgba(128, 0, 0, 128);
        QTest::newRow("transparent stays") << qRgba(0, 0, 0, 0) << QColor(Qt::red) << qRgba(0, 0, 0, 0);
        QTest::newRow("white, black")
            << qRgba(255, 255, 255, 255) << QColor(Qt::black) << qRgba(0, 0, 0, 255);
        // A tint that is not opaque is laid over the pixel's own colour by its alpha.
        QTest::newRow("white, half-transparent black")
            << qRgba(255, 255, 255, 255) << QColor(0, 0, 0, 128) << qRgba(127, 127, 127, 255);
    }
    void pixels()
    {
        QFETCH(QRgb, pixel);
        QFETCH(QColor, tint);
        QFETCH(QRgb, expected);
        QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
        picture.setPixel(0, 0, pixel);
        const QRgb got = TintedImageProvider::tinted(picture, tint).pixel(0, 0);
        QVERIFY2(std::abs(qRed(got) - qRed(expected)) <= 1 && std::abs(qGreen(got) - qGreen(expected)) <= 1
                && std::abs(qBlue(got) - qBlue(expected)) <= 1 && qAlpha(got) == qAlpha(expected),
            qPrintable(QString::number(got, 16)));
    }

    // What QML asks for: "<colour>/<picture url>", scaled into the size asked for with its proportions;
    // the full size is reported. A missing picture gives none.
    void request()
    {
        QImage white(40, 20, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("icon.png"));
        QVERIFY(white.save(file));
        const QString url = QUrl::fromLocalFile(file).toString();
        TintedImageProvider provider;
        QSize size;
        const QImage red = provider.requestImage(QStringLiteral("ff0000/") + url, &size, QSize(20, 20));
        QCOMPARE(size, QSize(40, 20));
        QCOMPARE(red.size(), QSize(20, 10));
        QCOMPARE(red.pixelColor(5, 5), QColor(Qt::red));
        const QImage translucent = provider.requestImage(QStringLiteral("80000000/") + url, &size, QSize());
        QCOMPARE(translucent.size(), QSize(40, 20));
        QVERIFY(qAbs(translucent.pixelColor(5, 5).red() - 127) <= 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no tinted picture")));
        QVERIFY(provider.requestImage(QStringLiteral("ff0000/file:///nowhere/none.png"), &size, QSize())
                    .isNull());
    }

    // The icon asks once its box has a size, once per size and colour: every icon of a new screen was read
    // two or three times on the UI thread.
    void iconAsksOncePerSizeAndColour()
    {
        QQmlEngine *engine = UiHarness::engine();
        engine->removeImageProvider(QLatin1String(TintedImageProvider::kName));
        engine->addImageProvider(QLatin1String(TintedImageProvider::kName), new CountingProvider);
        QQmlComponent component(engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/test_tinted_images.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QCOMPARE(CountingProvider::requests, QStringList());
        window->setProperty("boxWidth", 20);
        window->setProperty("boxHeight", 16);
        QCOMPARE(CountingProvider::requests, QStringList { QStringLiteral("ff0000 40x32") });
        auto *picture = window->findChild<QQuickItem *>(QStringLiteral("icon"))->childItems().value(0);
        QVERIFY(picture);
        QCOMPARE(picture->property("status").toInt(), 1); // Image.Ready
        window->setProperty("tint", QColor(Qt::blue));
        QCOMPARE(CountingProvider::requests.size(), 2);
        QCOMPARE(CountingProvider::requests.last(), QStringLiteral("0000ff 40x32"));
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestTintedImages)
#include "test_tinted_images.moc"
