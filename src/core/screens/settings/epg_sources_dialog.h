#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include "state/database_helper.h"

// The guide sources dialog of the settings: the sources of every account, a new source by name and
// address, the choice of the default (the one the guide is downloaded from) and a download from it now.
class EpgSourcesDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    // One map per source in storage order: id, name, url, lastUpdate, isDefault, deletable.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY sourcesChanged)
    // Until the first list read of this opening has answered.
    Q_PROPERTY(bool loading READ loading NOTIFY sourcesChanged)

public:
    explicit EpgSourcesDialog(QObject *parent = nullptr);

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QVariantList sources() const;
    [[nodiscard]] bool loading() const { return m_loading; }

    // The message a new source's name and address earn, or "" when they may be stored. Both are
    // trimmed first: a name or address of blanks is no name or address.
    [[nodiscard]] static QString saveProblem(const QString &name, const QString &url);

    // Reads the sources again (the dialog opening).
    Q_INVOKABLE void reload();
    // Stores a new source of the active account; `saved` follows once it is stored, a problem shows its
    // message and stores nothing.
    Q_INVOKABLE void save(const QString &name, const QString &url);
    // The source of that row becomes the only default; its address is used from now on.
    Q_INVOKABLE void makeDefault(int row);
    // Downloads and installs the guide from the default source under the loader.
    Q_INVOKABLE void updateNow();
    // Deletes the source of that row unless it is built in or the default.
    Q_INVOKABLE void remove(int row);

    QCoro::Task<void> load();
    QCoro::Task<bool> add(QString name, QString url);
    QCoro::Task<void> setDefault(int row);
    QCoro::Task<bool> download();
    QCoro::Task<void> erase(int row);

Q_SIGNALS:
    void dbChanged();
    void sourcesChanged();
    void saved();
    void downloadFinished(bool ok);

private:
    QPointer<DbHelper> m_db;
    bool m_loading = true;
};
