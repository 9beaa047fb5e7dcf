#include "util/memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

namespace {

constexpr int kQuietMs = 5000;
// Asked again and again (channels zapped one after another), it still runs this often.
constexpr qint64 kLongestWaitMs = 15000;

void handBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void Memory::configureAllocator()
{
#if defined(__GLIBC__)
    // Twice glibc's starting value (a picture's or a parse buffer's size stays in the arenas); setting it
    // turns the raising off.
    mallopt(M_MMAP_THRESHOLD, int(kOwnPagesFrom));
    // At most eight arenas: glibc's eight per core gave each thread of a many-core machine's pools, decoder
    // and renderer an arena of its own, each keeping its own free room. Four made the guide's pipeline
    // threads wait for each other's allocations.
    mallopt(M_ARENA_MAX, 8);
#endif
}

void Memory::handBackSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    // The timer lives on the application's thread; asks from elsewhere are queued to it.
    QMetaObject::invokeMethod(
        app,
        [] {
            static QPointer<QTimer> quiet; // gone with the application object
            static QElapsedTimer waiting; // since the first ask the hand-back has not answered
            if (!quiet) {
                quiet = new QTimer(QCoreApplication::instance());
                quiet->setSingleShot(true);
                QObject::connect(quiet, &QTimer::timeout, [] {
                    waiting.invalidate();
                    QThreadPool::globalInstance()->start(handBack);
                });
            }
            if (!waiting.isValid()) waiting.start();
            quiet->start(
                int(std::min<qint64>(kQuietMs, std::max<qint64>(0, kLongestWaitMs - waiting.elapsed()))));
        },
        Qt::AutoConnection);
}
