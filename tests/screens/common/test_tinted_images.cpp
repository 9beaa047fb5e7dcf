// The icons' recolouring done when a picture loads: the colour of each pixel, its alpha kept, and the
// size the view asks for.
#include "screens/common/tinted_images.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
};

QTEST_GUILESS_MAIN(TestTintedImages)
#include "test_tinted_images.moc"
