#pragma once

#include "util/memory.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// The one navigation stack and the modal loader, as seen by screen logic. Screens ask; the root window
// (MyWidget) listens and does it. Pages are named by their QML file without ".qml" ("LoginScreen").
// Keeping the requests here lets every screen step be tested without a window.
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loaderShown READ loaderShown NOTIFY loaderShownChanged)
    // What the work behind the loader has done so far ("Received 3.2 MB"); "" at first.
    Q_PROPERTY(QString loaderText READ loaderText NOTIFY loaderTextChanged)

public:
    static Navigator &instance();

    // Page names of the screens this module routes to.
    static inline const QString kLogin = QStringLiteral("LoginScreen");
    static inline const QString kEntry = QStringLiteral("EntryScreen");
    static inline const QString kUserList = QStringLiteral("UserListScreen");
    static inline const QString kDashboard = QStringLiteral("MyDashboard");

    // Replaces the whole stack with the page.
    Q_INVOKABLE void replaceAll(const QString &page, const QVariantMap &properties = {});
    Q_INVOKABLE void push(const QString &page, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();

    // The modal loader (customDialogLoader): shown over the current screen until closed.
    Q_INVOKABLE void showLoader();
    Q_INVOKABLE void closeLoader();
    [[nodiscard]] bool loaderShown() const { return m_loaderShown; }
    [[nodiscard]] QString loaderText() const { return m_loaderText; }

Q_SIGNALS:
    void replaceAllRequested(const QString &page, const QVariantMap &properties);
    void pushRequested(const QString &page, const QVariantMap &properties);
    void popRequested();
    void loaderShownChanged();
    void loaderTextChanged();

private:
    Navigator();
    void setLoaderText(const QString &text);
    bool m_loaderShown = false;
    QString m_loaderText;
    // Reads the work's progress while the loader is shown.
    QTimer m_progressTimer;
    // A while after the last screen change or download, when the loads it started have ended.
    // Opening a screen or downloading a catalogue frees much of what it allocated on the way (replies,
    // first pages, indexes made anew) in the arenas of the threads that did the work: handed back to the
    // system once things are quiet.
    static void settleLater() { Memory::handBackSoon(); }
};
