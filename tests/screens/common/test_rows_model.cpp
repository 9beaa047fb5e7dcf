// The rows model tells a view what changed between two row lists. A view that applies the signals to
// its own copy (reading the inserted rows when they are inserted, as a ListView does) must end with
// the new rows; small changes must come as row signals, large ones as all rows removed and the new ones
// inserted.
#include "screens/common/rows_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

enum { KeyRole = Qt::UserRole + 1, ValueRole };

// A list of items (key, shown value); the model's rows are positions into it.
struct Items
{
    QVector<quint64> keys;
    QVector<quint64> values;
};

QVector<quint64> parse(const QString &text)
{
    // "a b c" -> keys; "b*" marks a changed value (the shown value is then 1, else 0).
    QVector<quint64> out;
    for (const QString &t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << quint64(t.at(0).unicode()) * 2 + (t.endsWith(QLatin1Char('*')) ? 1 : 0);
    return out;
}

// The view's copy of the rows, kept from the model's signals alone.
class Shadow : public QObject
{
public:
    explicit Shadow(QAbstractItemModel *model)
        : m_model(model)
    {
        connect(
            model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
                for (int r = first; r <= last; ++r)
                    rows.insert(r, read(r));
                log << QStringLiteral("insert %1-%2").arg(first).arg(last);
            });
        connect(
            model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
                rows.remove(first, last - first + 1);
                log << QStringLiteral("remove %1-%2").arg(first).arg(last);
            });
        connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &a, const QModelIndex &b) {
                for (int r = a.row(); r <= b.row(); ++r)
                    rows[r] = read(r);
                log << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
            });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            rows.clear();
            for (int r = 0; r < m_model->rowCount(); ++r)
                rows << read(r);
            log << QStringLiteral("reset");
        });
    }
    QVector<quint64> rows;
    QStringList log;

private:
    quint64 read(int r) const
    {
        const QModelIndex i = m_model->index(r, 0);
        return m_model->data(i, KeyRole).toULongLong() * 2 + m_model->data(i, ValueRole).toULongLong();
    }
    QAbstractItemModel *m_model;
};

} // namespace

class TestRowsModel : public QObject
{
    Q_OBJECT

    Items m_items;

    RowsModel *makeModel()
    {
        return new RowsModel(
            { { KeyRole, "key" }, { ValueRole, "value" } },
            [this](int at, int role) -> QVariant {
                if (role == KeyRole) return m_items.keys.at(at);
                if (role == ValueRole) return m_items.values.at(at);
                return {};
            },
            this);
    }

    // Shows the encoded rows: the list under the model gets them in a shuffled order (the model must not
    // care where in the list its rows are), and the model is given their positions.
    void show(RowsModel *model, const QVector<quint64> &encoded, QRandomGenerator &rng)
    {
        QVector<int> order(encoded.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        m_items.keys.resize(encoded.size());
        m_items.values.resize(encoded.size());
        QVector<int> rows(encoded.size());
        for (int i = 0; i < encoded.size(); ++i) {
            m_items.keys[order[i]] = encoded[i] / 2;
            m_items.values[order[i]] = encoded[i] % 2;
            rows[i] = order[i];
        }
        const RowIdentityOf identity(
            [this](int at) { return m_items.keys.at(at); }, [this](int at) { return m_items.values.at(at); });
        model->setRows(rows, identity);
    }

private Q_SLOTS:
    void tellsWhatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("nothing") << "a b c"
                                 << "a b c" << QStringList {};
        QTest::newRow("a value") << "a b c d"
                                 << "a b c* d" << QStringList { "change 2-2" };
        QTest::newRow("two values side by side") << "a b c d"
                                                 << "a b* c* d" << QStringList { "change 1-2" };
        QTest::newRow("inserted in the middle") << "a b c"
                                                << "a x b c" << QStringList { "insert 1-1" };
        QTest::newRow("removed at the end") << "a b c d"
                                            << "a b" << QStringList { "remove 2-3" };
        QTest::newRow("moved to the top") << "a b x c"
                                          << "x a b c" << QStringList { "insert 0-0", "remove 3-3" };
        QTest::newRow("inserted and a value") << "a b c"
                                              << "x a b* c" << QStringList { "insert 0-0", "change 2-2" };
        QTest::newRow("from none") << ""
                                   << "a b c" << QStringList { "insert 0-2" };
        QTest::newRow("to none") << "a b c"
                                 << "" << QStringList { "remove 0-2" };
    }
    void tellsWhatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, told);
        QRandomGenerator rng(3);
        RowsModel *model = makeModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        show(model, parse(before), rng);
        Shadow view(model);
        view.rows = parse(before);
        show(model, parse(after), rng);
        QCOMPARE(view.log, told);
        QCOMPARE(view.rows, parse(after));
        QCOMPARE(model->count(), parse(after).size());
    }

    // Another category or search: the rows hardly overlap, or differ in many places. All the rows are
    // replaced in two signals (not a reset, so that a view reuses its delegates).
    void largeChangesReplaceAllRows()
    {
        QRandomGenerator rng(5);
        RowsModel *model = makeModel();
        QVector<quint64> many;
        for (quint64 k = 0; k < 2000; ++k)
            many << k * 2;
        show(model, many, rng);
        Shadow view(model);
        view.rows = many;
        QSignalSpy replaced(model, &RowsModel::rowsReplaced);
        QVector<quint64> other;
        for (quint64 k = 5000; k < 5400; ++k)
            other << k * 2;
        show(model, other, rng);
        QCOMPARE(view.log, (QStringList { "remove 0-1999", "insert 0-399" }));
        QCOMPARE(replaced.count(), 1); // the views go back to their first row
        QVector<quint64> scattered = other;
        for (int i = 0; i < RowsModel::kMostBlocks + 1; ++i)
            scattered.remove(i * 20);
        view.log.clear();
        show(model, scattered, rng);
        QCOMPARE(view.log,
            (QStringList { "remove 0-399", QStringLiteral("insert 0-%1").arg(scattered.size() - 1) }));
        QCOMPARE(view.rows, scattered);
    }

    // Random edits of every size: whatever the model tells, the view's copy ends equal to the rows.
    void viewFollowsRandomEdits()
    {
        QRandomGenerator rng(17);
        RowsModel *model = makeModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Shadow view(model);
        QVector<quint64> rows;
        quint64 next = 1;
        for (int step = 0; step < 400; ++step) {
            const int edits = rng.bounded(100) < 90 ? 1 + rng.bounded(4) : 40;
            for (int e = 0; e < edits; ++e) {
                const int at = rows.isEmpty() ? 0 : rng.bounded(int(rows.size()));
                switch (rng.bounded(5)) {
                case 0:
                case 1:
                    rows.insert(rng.bounded(int(rows.size()) + 1), next++ * 2);
                    break;
                case 2:
                    if (!rows.isEmpty()) rows.remove(at);
                    break;
                case 3:
                    if (!rows.isEmpty()) rows[at] ^= 1;
                    break;
                default:
                    if (rows.size() > 1) rows.move(at, rng.bounded(int(rows.size())));
                }
            }
            show(model, rows, rng);
            QCOMPARE(view.rows, rows);
        }
    }
};

QTEST_GUILESS_MAIN(TestRowsModel)
#include "test_rows_model.moc"
