#include "app/platform/Download.h"

#include <QPointer>
#include <QTimer>

#include <mutex>

#include "app/platform/AppLog.h"
#include "app/platform/PlatformModule.h"

namespace brevanto::app {
namespace {

// The module's contract (app/modules/NetModule.cpp): `finish` is called once
// per download, on the GUI thread, with a null result when the context went.
using Finish = void (*)(void* user, const DownloadResult* result);
using GetFn = void (*)(const DownloadRequest* request, QObject* context, Finish finish, void* user);

void finish(void* user, const DownloadResult* result) {
    auto* done = static_cast<std::function<void(DownloadResult)>*>(user);
    if (result && *done) (*done)(*result);
    delete done;
}

}  // namespace

void startDownload(const DownloadRequest& request, QObject* context, std::function<void(DownloadResult)> done) {
    static std::string why;
    static const auto get = reinterpret_cast<GetFn>(platformModuleSymbol("net", "brevanto_net_get", &why));
    if (!get) {
        static std::once_flag logged;
        std::call_once(logged, [] { logFailure("Network", "open", why + "; pictures are not downloaded"); });
        // Later, like a failed download.
        if (context)
            QTimer::singleShot(0, context, [done = std::move(done)] {
                if (done) done(DownloadResult{});
            });
        return;
    }
    get(&request, context, &finish, new std::function<void(DownloadResult)>(std::move(done)));
}

}  // namespace brevanto::app
