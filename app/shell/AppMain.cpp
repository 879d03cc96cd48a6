#include "app/shell/AppMain.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QEvent>
#include <QImageReader>
#include <QThreadPool>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <malloc.h>

#include <clocale>
#include <exception>
#include <thread>

#include "app/design/AppJobs.h"
#include "app/home/HomeArt.h"
#include "app/home/MenuSubjects.h"
#include "app/platform/AppLog.h"
#include "app/platform/AuthLinks.h"
#include "app/platform/SecretStore.h"
#include "app/design/FocusRing.h"
#include "app/design/QVFont.h"
#include "app/shell/DatabaseCheck.h"
#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/QuitDeadline.h"
#include "app/shell/StartupErrorDialog.h"
#include "core/data/DriverFactory.h"

namespace brevanto::app {

namespace {
// Runs `work` once the window has painted its first frame (or after 2 s,
// should it never paint): what the first screen does not need waits for it.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget* window, std::function<void()> work) : QObject(window), work_(std::move(work)) {
        window->installEventFilter(this);
        QTimer::singleShot(2000, this, [this] { run(); });
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // The frame is out once this event has been handled.
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run() {
        if (!work_) return;
        auto work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }
    std::function<void()> work_;
};
// The first frame's pictures are WebP files: a worker loads that one
// image-format plugin and its library beside the start of the core, before
// the first decode needs it. Naming the format loads no other plugin.
void warmPicturePlugin() {
    QThreadPool::globalInstance()->start([] {
        QByteArray none;
        QBuffer device(&none);
        device.open(QIODevice::ReadOnly);
        QImageReader(&device, "webp").canRead();
    });
}
// The first widget made accessible (any label or shown window) connects Qt's
// accessibility to the session bus; without an address in the environment
// that runs the bus launcher, tens of milliseconds. A worker connects now,
// beside the start of the core, and the GUI thread finds the connection made.
void connectSessionBusAhead() {
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}
// The core started by startBrevanto, on a thread of its own.
struct CoreAhead {
    std::thread thread;
    std::exception_ptr failure;
    QStringList callbacks;
};
std::optional<CoreAhead>& coreAhead() {
    static std::optional<CoreAhead> ahead;
    return ahead;
}
}  // namespace

std::optional<int> startBrevanto(int argc, char** argv) {
    // A second start (the desktop handing over a sign-in callback, or the
    // launcher) goes to the running instance, before anything opens the database.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    CoreAhead& ahead = coreAhead().emplace();
    ahead.callbacks = authCallbacksIn(arguments);
    if (SingleInstance::forward(SingleInstance::defaultName(), ahead.callbacks)) {
        coreAhead().reset();
        return 0;
    }
    // Opening the database, its checks and the first reads take tens of
    // milliseconds, about what making the GUI application takes: the two
    // run side by side. The core finds the locale the application sets, and
    // the Secret Service (whose calls need the application) waits for it.
    // The threads of start-up (the core, fontconfig's reading, the picture
    // decoder) allocate as fast as the GUI thread does: sharing one arena,
    // the GUI thread waited on its lock for milliseconds of the first frame.
    // Four arenas give each of them one; a dozen, one per thread, kept a few
    // MiB of freed memory apiece, and the threads' own caches take the small
    // allocations of the rest without the arena's lock.
    // Pictures and labels are drawn into buffers of a few hundred KiB to a
    // few MiB that live briefly: a fixed threshold keeps each in a mapping
    // of its own, handed back when freed, where the adaptive one would
    // raise itself past them and leave the freed pixels in the heap.
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::setlocale(LC_ALL, "");
    QLocale::system();
    holdSecretsUntilApplication();
    // Fontconfig's configuration and the system's font list take about as
    // long as making the application: read beside it, so the registration
    // of the bundled fonts that the window waits for finds them read.
    MacFonts::readSystemFontsAhead();
    ahead.thread = std::thread([&ahead] {
        try {
            PalomirAppHolder::shared();
        } catch (...) {
            ahead.failure = std::current_exception();
        }
    });
    return std::nullopt;
}

int runBrevanto(QApplication& qapp, const std::function<void(MacApp&)>& shown) {
    QStringList callbacks;
    if (coreAhead()) {
        callbacks = coreAhead()->callbacks;
    } else {
        callbacks = authCallbacksIn(qapp.arguments());
        if (SingleInstance::forward(SingleInstance::defaultName(), callbacks)) return 0;
    }
    releaseSecretsForApplication();
    FocusRing::install();
    warmPicturePlugin();
    connectSessionBusAhead();
    // The bundled fonts are registered while the core may still be starting:
    // the system's fonts were read beside the making of the application, and
    // the window needs both. Registering drops Qt's list of families, which
    // is read again inside the once, so the first text measured does not.
    MacApp::registerFontsOnce();
    // The core first: when it cannot start, nothing else may touch it.
    try {
        if (coreAhead()) {
            coreAhead()->thread.join();
            if (coreAhead()->failure) std::rethrow_exception(coreAhead()->failure);
        }
        PalomirAppHolder::shared();
    } catch (...) {
        StartupError error =
            describeStartupError(std::current_exception(), palomir::trainer::data::DriverFactory().databasePath());
        logFailure("PalomirAppHolder", "start", error.file + ": " + error.error);
        MacApp::registerFontsOnce();
        QMessageBox* box = makeStartupErrorDialog(error, QLocale::system().name());
        box->exec();
        delete box;
        return 1;
    }
    int rc = 0;
    {
        MacApp app;
        // From the student's quit on, the program ends within a bound.
        app.setQuitRequested([] { quit_deadline::arm(); });
        // The stage picture is the largest thing the first frame decodes: a
        // worker reads it while the window is built.
        const auto subjects = MenuSubjects::forSelectedLicense();
        if (!subjects.empty()) HomeArt::prefetchSubjectPictures({subjects.front()});
        QWidget* window = app.buildWindow();
        window->show();
        // Once the first screen is up: the first round start's keys are read
        // ahead, then the file is checked (a damaged one stops all writing).
        // Both read on the one reading connection: the keys go first, a
        // large file's check takes half a second.
        new AfterFirstFrame(window, [window] {
            PalomirAppHolder::shared().app().warmRoundStart();
            checkDatabaseInBackground(window);
            // What start-up freed (the seeding, the first layouts) goes back.
            malloc_trim(0);
        });
        AuthCallbackReceiver links(window, [] {
            auto* facade = dynamic_cast<PalomirAppCoreFacade*>(&PalomirAppHolder::shared().app());
            return facade ? facade->app().authRepository() : nullptr;
        });
        links.listen();
        for (const QString& c : callbacks) links.take(c);
        if (shown) shown(app);
        rc = qapp.exec();
        // Any other way out of the loop (a signal, the session ending) is bounded too.
        quit_deadline::arm();
    }
    // The screens are gone. Workers of the screens may still draw text or
    // pictures, which needs the GUI application: they end before it does
    // (its own wait comes only after its font and screen state are gone).
    QThreadPool::globalInstance()->waitForDone();
    AppJobs::waitForDone();
    // Now the core, while everything it uses still lives.
    PalomirAppHolder::shutdown();
    quit_deadline::disarm();
    return rc;
}

}  // namespace brevanto::app
