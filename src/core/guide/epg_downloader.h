#pragma once

#include "guide/epg_guide.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <QCoro/QCoroTask>

class QIODevice;

Q_DECLARE_LOGGING_CATEGORY(lcEpg)

// The programme guide of the active account: fetched as an XMLTV document, converted and stored in EPG.
//
// Guides reach a gigabyte, so a document is never held whole: the download goes to a temporary file,
// and the parse streams it (inflating gzip on the way) on a background worker into a compact EpgGuide.
namespace EpgDownloader {

// Fetches GlobalMethodsVarialbles::epgSourceUrl and installs it for the active account: 1 when a guide
// was installed, 0 otherwise (any status but 200, an empty body, a network failure, a failed install).
QCoro::Task<int> downloadEpg();

// Installs a guide document for the active account, replacing its stored guide in one transaction and
// stamping the default EPG source's "lastUpdate": 1 when installed, 0 when the document holds no readable
// programme or cannot be read, in which case the stored guide stays as it was. allEpg is emptied first and
// holds the new guide after a successful install.
QCoro::Task<int> installEpg(QByteArray document);
QCoro::Task<int> installEpgFile(QString path);

struct Parsed
{
    enum Outcome {
        Installable, // at least one programme was read
        NoProgramme, // a readable document without any usable programme
        Unreadable, // not XML, no "tv" root, or broken before its last "</programme>"
    };
    Outcome outcome = NoProgramme;
    EpgGuide guide; // the programmes read, ordered by start
    qint64 skipped = 0; // programmes left out for an unreadable start, stop or channel
};

// Reads an XMLTV document (plain or gzip) from the device, on the calling thread.
//
// A programme's start, stop and channel are read by attribute name; times keep their zone. Its title is
// the text of its first "title" child (else of its first child element), its description that of its
// first "desc" child (else of its last child element). A document cut short (a download that ended in
// the middle of a programme) keeps the complete programmes before the cut: whatever follows the last
// "</programme>" is not needed, while a fault before it makes the whole document unreadable.
Parsed parseGuide(QIODevice &device, const QString &userid);

} // namespace EpgDownloader
