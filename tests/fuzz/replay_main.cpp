// Replays a harness's inputs (every file of the folders given, else of its seeds/ and corpus/ folders, in
// name order) through its LLVMFuzzerTestOneInput: the inputs fuzzing found, crashes it found included,
// stay regression cases of the normal test run. Each file is named before it runs, so a failure shows
// which.
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    if (folders.isEmpty()) {
        folders << QStringLiteral(ZENTORA_FUZZ_DIR "/seeds/" ZENTORA_FUZZ_NAME)
                << QStringLiteral(ZENTORA_FUZZ_DIR "/corpus/" ZENTORA_FUZZ_NAME);
    }
    int replayed = 0;
    for (const QString &path : folders) {
        const QDir folder(path);
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray input = file.readAll();
            std::printf("replaying %s (%lld bytes)\n", qPrintable(file.fileName()), qlonglong(input.size()));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(
                reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    // An empty corpus is a broken set-up, not a pass.
    return replayed > 0 ? 0 : 1;
}
