// The Secret Service through QtKeychain, as a module of its own: QtKeychain,
// libsecret and libgcrypt are mapped only when a secret is first read or
// written. Speaks plain C to the app (SecretStore.cpp).
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <cstddef>

namespace {

using ValueSink = void (*)(void* ctx, const char* data, std::size_t size);

// What the app tells apart; the numbers are the module's contract.
enum Result { Ok = 0, NotFound = 1, NoService = 2, Failed = 3 };

// A Secret Service that is locked and has no prompt to show never answers:
// every call waits a few seconds at most, then counts as refused.
QKeychain::Error runJob(QKeychain::Job& job, int timeoutMs, bool& timedOut) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timedOut = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    job.start();
    timer.start(timeoutMs);
    loop.exec();
    return timedOut ? QKeychain::OtherError : job.error();
}

int result(QKeychain::Error e) {
    switch (e) {
        case QKeychain::NoError: return Ok;
        case QKeychain::EntryNotFound: return NotFound;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented: return NoService;
        default: return Failed;
    }
}

}  // namespace

extern "C" {

// op 0 reads `key` (its value to `value`), 1 writes `data`, 2 removes it.
__attribute__((visibility("default"))) int brevanto_keychain_run(int op, const char* service, const char* key,
                                                                 const char* data, std::size_t size, int timeoutMs,
                                                                 int* timedOut, ValueSink value, void* ctx) {
    const QString svc = QString::fromUtf8(service);
    bool late = false;
    int r = Failed;
    if (op == 0) {
        QKeychain::ReadPasswordJob job(svc);
        job.setKey(QString::fromUtf8(key));
        r = result(runJob(job, timeoutMs, late));
        if (r == Ok && value) {
            const QByteArray bytes = job.binaryData();
            value(ctx, bytes.constData(), std::size_t(bytes.size()));
        }
    } else if (op == 1) {
        QKeychain::WritePasswordJob job(svc);
        job.setKey(QString::fromUtf8(key));
        job.setBinaryData(QByteArray(data, qsizetype(size)));
        r = result(runJob(job, timeoutMs, late));
    } else if (op == 2) {
        QKeychain::DeletePasswordJob job(svc);
        job.setKey(QString::fromUtf8(key));
        r = result(runJob(job, timeoutMs, late));
    }
    if (timedOut) *timedOut = late;
    return late ? Failed : r;
}

}  // extern "C"
