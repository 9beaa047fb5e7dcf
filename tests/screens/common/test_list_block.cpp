// The list block every list screen shows, in a window of its own, as a list and as a poster grid: the
// arrows, Page keys and Enter on its rows, typed letters going to its search field, digits given to
// the screen when it wants them, and rows made only as they come into sight.
#include "ui_harness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// 200 rows or posters of 60 by 50 under a search field; the block is 300 by 250, so a list shows 5
// rows and a grid 5 columns of 5 rows.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import "widgets"
Window {
    id: win
    width: 320; height: 320; visible: true
    property bool grid: false
    property bool digitsSearch: true
    property string opened: ""
    property string digits: ""
    ReusableTextField { id: search; objectName: "search"; width: 300; height: 40 }
    ListBlock {
        objectName: "block"
        name: "view"
        y: 60; width: 300; height: 250
        focus: true
        grid: win.grid
        cellWidth: 60; cellHeight: 50
        spacing: 0
        model: 200
        searchField: search
        digitsSearch: win.digitsSearch
        onActivated: (index) => win.opened += index + ";"
        onDigitTyped: (digit) => win.digits += digit
        delegate: Rectangle { required property int index; width: 60; height: 50; color: "grey" }
    }
}
)";

} // namespace

class TestListBlock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;

    QQuickItem *item(const char *name) const { return m_window->findChild<QQuickItem *>(name); }
    void key(int k) { QTest::keyClick(m_window.get(), Qt::Key(k)); }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }
    int current() const { return item("view")->property("currentIndex").toInt(); }

    void open(bool grid, bool digitsSearch)
    {
        QQmlComponent component(UiHarness::engine());
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/test_list_block.qml")));
        QVariantMap initial { { QStringLiteral("grid"), grid },
            { QStringLiteral("digitsSearch"), digitsSearch } };
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(initial)));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(item("view") && item("view")->hasActiveFocus());
    }

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("afterDown"); // from row 0
        QTest::addColumn<int>("afterRight");
        QTest::addColumn<int>("afterPageDown");
        QTest::newRow("list") << false << 1 << 1 << 6;
        QTest::newRow("grid") << true << 5 << 6 << 31;
    }
    void keys()
    {
        QFETCH(bool, grid);
        QFETCH(int, afterDown);
        QFETCH(int, afterRight);
        QFETCH(int, afterPageDown);
        open(grid, false);
        QQuickItem *view = item("view");
        QCOMPARE(current(), 0);
        auto *frame = view->property("highlightItem").value<QQuickItem *>();
        QVERIFY(frame && frame->isVisible());
        key(Qt::Key_Down);
        QCOMPARE(current(), afterDown);
        key(Qt::Key_Right); // a list leaves Right to the screen
        QCOMPARE(current(), afterRight);
        key(Qt::Key_PageDown);
        QCOMPARE(current(), afterPageDown);
        key(Qt::Key_PageUp);
        QCOMPARE(current(), afterRight);
        key(Qt::Key_Return);
        key(Qt::Key_Enter);
        QCOMPARE(m_window->property("opened").toString(), QStringLiteral("%1;%1;").arg(afterRight));
        // Rows are made as they come into sight: a screenful and a margin, not 200.
        QTest::qWait(50);
        QVERIFY(view->property("contentItem").value<QQuickItem *>()->childItems().size() < (grid ? 45 : 16));

        // Digits go to the screen here; a letter starts the search and the keyboard follows it.
        key(Qt::Key_4);
        key(Qt::Key_2);
        QCOMPARE(m_window->property("digits").toString(), QStringLiteral("42"));
        type(QStringLiteral("ab"));
        QCOMPARE(item("search")->property("text").toString(), QStringLiteral("ab"));
        QVERIFY(item("search")->hasActiveFocus());
        QVERIFY(!frame->isVisible());
    }

    void digitsSearchByDefault()
    {
        open(false, true);
        type(QStringLiteral("7x"));
        QCOMPARE(item("search")->property("text").toString(), QStringLiteral("7x"));
        QCOMPARE(m_window->property("digits").toString(), QString());
    }

    void cleanup() { m_window.reset(); }
};

ZENTORA_WINDOW_TEST_MAIN(TestListBlock)

#include "test_list_block.moc"
