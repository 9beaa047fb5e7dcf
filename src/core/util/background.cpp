#include "util/background.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Background {

void yieldToForeground()
{
#ifdef Q_OS_LINUX
    // Per thread on Linux: a thread id in place of the process id. A nice of 10 weighs a tenth of the
    // default under contention; a failure leaves the thread as it was, which is only slower for others.
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
}

} // namespace Background
