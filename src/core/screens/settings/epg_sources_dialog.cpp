/*
 * Lists the guide sources held in the shared state and adds, deletes, downloads or makes one the
 * default. Each invokable action starts a coroutine and does not wait for it; the coroutine does
 * the work and then calls load(), whose sourcesChanged signal refreshes the view. Rows passed in
 * are positions in epgSource(), so they are checked against the list before use. The dialog or the
 * shared state can go away during a wait, which is why the coroutines hold both through QPointer
 * and test the dialog again before touching it.
 */
#include "screens/settings/epg_sources_dialog.h"

#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/epg_downloader.h"
#include "util/clock.h"
#include "util/redact.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcEpgSources, "zentora.settings.epg")

EpgSourcesDialog::EpgSourcesDialog(QObject *parent)
    : QObject(parent)
{ }

void EpgSourcesDialog::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    Q_EMIT dbChanged();
}

// The list is empty without a shared state, and a source without an id gets -1. The deletable flag
// follows the same rule that erase() enforces.
QVariantList EpgSourcesDialog::sources() const
{
    QVariantList out;
    if (!m_db) return out;
    for (const EpgSource &s : m_db->epgSource()) {
        out.append(QVariantMap { { QStringLiteral("id"), s.id.value_or(-1) },
            { QStringLiteral("name"), s.sourceName }, { QStringLiteral("lastUpdate"), s.lastUpdate },
            { QStringLiteral("isDefault"), s.isDefault != 0 },
            { QStringLiteral("deletable"), s.inBuilt == 0 && s.isDefault == 0 } });
    }
    return out;
}

QString EpgSourcesDialog::saveProblem(const QString &name, const QString &url)
{
    // The name is checked first, so when both fields are blank the message is about the name.
    if (name.trimmed().isEmpty()) return QStringLiteral("Please enter EPG source name");
    if (url.trimmed().isEmpty()) return QStringLiteral("Please enter EPG source");
    // Only an address the guide download can fetch is worth storing.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // A bare "guide.xml" parses as a relative address, so isValid() alone would let it through;
    // the empty host refuses it.
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Please enter a valid EPG source URL");
    return {};
}

void EpgSourcesDialog::reload()
{
    // Raised and signalled before the read, so the ring shows while it runs. The other callers of
    // load() leave the flag alone, and their refresh does not bring the ring back.
    m_loading = true;
    Q_EMIT sourcesChanged();
    load();
}

QCoro::Task<void> EpgSourcesDialog::load()
{
    QPointer<EpgSourcesDialog> self(this);
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    try {
        co_await db->getAllEpgSource();
    } catch (const std::exception &e) {
        // The ring stays: there is nothing to show.
        qCWarning(lcEpgSources).noquote() << "sources not read:" << Redact::text(QString::fromUtf8(e.what()));
        co_return;
    }
    // The dialog may have been destroyed during the read; its members must not be touched then.
    if (!self) co_return;
    m_loading = false;
    Q_EMIT sourcesChanged();
}

void EpgSourcesDialog::save(const QString &name, const QString &url)
{
    add(name, url);
}

// Takes its texts by value because save() does not wait: references to the caller's strings could
// dangle after the first suspension.
QCoro::Task<bool> EpgSourcesDialog::add(QString name, QString url)
{
    auto &g = GlobalMethodsVarialbles::instance();
    const QString problem = saveProblem(name, url);
    if (!problem.isEmpty()) {
        g.showSnackBar(problem);
        co_return false;
    }
    QPointer<EpgSourcesDialog> self(this);
    QPointer<DbHelper> db = m_db;
    if (!db) co_return false;
    EpgSource source;
    source.userid = g.userInfo.recordid.value_or(QString());
    source.sourceName = name.trimmed();
    source.sourceUrl = url.trimmed();
    source.lastUpdate = QStringLiteral("Never");
    try {
        co_await db->insertEpgSource(source);
    } catch (const std::exception &e) {
        g.reportWriteFailure(QStringLiteral("Could not save the EPG source"), QString::fromUtf8(e.what()));
        co_return false;
    }
    // The source is stored by now, so the answer is true even though nobody is left to tell.
    if (!self) co_return true;
    Q_EMIT saved();
    co_await load();
    co_return true;
}

void EpgSourcesDialog::makeDefault(int row)
{
    setDefault(row);
}

QCoro::Task<void> EpgSourcesDialog::setDefault(int row)
{
    QPointer<EpgSourcesDialog> self(this);
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    const QList<EpgSource> list = db->epgSource();
    if (row < 0 || row >= list.size()) co_return;
    // A copy, so marking it as the default does not alter the entry in the shared list.
    EpgSource chosen = list.at(row);
    chosen.isDefault = 1;
    chosen.lastUpdate = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // In memory first: the next guide download uses the new address even before the table is written.
    auto &g = GlobalMethodsVarialbles::instance();
    g.defaultEpgSource = chosen;
    g.epgSourceUrl = chosen.sourceUrl;
    try {
        // A failed write is only logged: the choice already made in memory stands for this
        // session, and the list is read again either way.
        co_await db->makeDefaultEpgSource(chosen.id.value_or(-1));
    } catch (const std::exception &e) {
        qCWarning(lcEpgSources).noquote()
            << "default source not stored:" << Redact::text(QString::fromUtf8(e.what()));
    }
    if (self) co_await load();
}

void EpgSourcesDialog::updateNow()
{
    download();
}

QCoro::Task<bool> EpgSourcesDialog::download()
{
    QPointer<EpgSourcesDialog> self(this);
    Navigator::instance().showLoader();
    const int answer = co_await EpgDownloader::downloadEpg();
    if (answer == 1) {
        if (self) co_await load();
    } else {
        GlobalMethodsVarialbles::instance().showSnackBar(QStringLiteral("Internal server error!!!"));
    }
    // Outside the test on self, because the loader belongs to the shared navigator: it has to
    // close even when the dialog went away during the download.
    Navigator::instance().closeLoader();
    if (self) Q_EMIT downloadFinished(answer == 1);
    co_return answer == 1;
}

void EpgSourcesDialog::remove(int row)
{
    erase(row);
}

QCoro::Task<void> EpgSourcesDialog::erase(int row)
{
    QPointer<EpgSourcesDialog> self(this);
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    const QList<EpgSource> list = db->epgSource();
    if (row < 0 || row >= list.size()) co_return;
    // Refers into the local list, which lives in the coroutine's frame, so it stays valid across
    // the wait even if the shared list is replaced.
    const EpgSource &s = list.at(row);
    // Checked here as well as in sources(), so a call for a row not marked deletable does nothing.
    if (s.inBuilt != 0 || s.isDefault != 0) co_return;
    try {
        co_await db->deleteEpgSource(s.id.value_or(-1));
    } catch (const std::exception &e) {
        qCWarning(lcEpgSources).noquote()
            << "source not deleted:" << Redact::text(QString::fromUtf8(e.what()));
    }
    if (self) co_await load();
}
