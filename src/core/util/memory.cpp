#include "util/memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kQuietMs = 5000;

void handBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void Memory::handBackSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    // The timer lives on the application's thread; asks from elsewhere are queued to it.
    QMetaObject::invokeMethod(
        app,
        [] {
            static QPointer<QTimer> quiet; // gone with the application object
            if (!quiet) {
                quiet = new QTimer(QCoreApplication::instance());
                quiet->setSingleShot(true);
                quiet->setInterval(kQuietMs);
                QObject::connect(
                    quiet, &QTimer::timeout, [] { QThreadPool::globalInstance()->start(handBack); });
            }
            quiet->start();
        },
        Qt::AutoConnection);
}
