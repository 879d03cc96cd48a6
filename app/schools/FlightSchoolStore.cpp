/*
 * Reads the school directory in a background job and publishes it on the GUI thread.
 * loadIfNeeded() picks the path and notes the generation, the job reads and parses, and a queued
 * call brings the result to install(), which sets the flags, emits changed() and runs the waiting
 * callbacks. Until then lookups and queries come back empty.
 */
#include "app/schools/FlightSchoolStore.h"

#include "app/design/AppJobs.h"
#include "app/platform/ResourceDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include "app/platform/AppLog.h"

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {
namespace {
std::optional<QString>& testFile() {
    static std::optional<QString> f;
    return f;
}
// Lets db() return a reference even when no directory is there.
const FlightSchoolDatabase& emptyDb() {
    static const FlightSchoolDatabase db;
    return db;
}
}  // namespace

FlightSchoolStore& FlightSchoolStore::shared() {
    static FlightSchoolStore* store = new FlightSchoolStore;  // lives as long as the process
    return *store;
}

const FlightSchoolDatabase& FlightSchoolStore::db() const { return directory_ ? directory_->db() : emptyDb(); }

QString FlightSchoolStore::dataFolderFile() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // Covers a variable that is unset as well as one set to nothing.
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/palomir.trainer.Brevanto/flightschools.json";
}

QString FlightSchoolStore::builtInFile() { return QString::fromStdString(resourceRoot() + "/flightschools.json"); }

QString FlightSchoolStore::fileToRead() {
    if (testFile()) return *testFile();
    // Looked up at each load. Existence alone decides: a file here that cannot be parsed makes the
    // load fail, without a fall back to the built-in one.
    const QString own = dataFolderFile();
    return QFileInfo::exists(own) ? own : builtInFile();
}

void FlightSchoolStore::setFileForTesting(std::optional<QString> path) { testFile() = std::move(path); }

void FlightSchoolStore::resetForTesting() {
    ++generation_;  // a load still running installs nothing
    isLoading_ = isLoaded_ = didFail_ = false;
    directory_.reset();
    waiting_.clear();
    emit changed();
}

void FlightSchoolStore::loadIfNeeded(std::function<void()> done) {
    // A `done` passed while loaded or loading is dropped uncalled; such callers go by the flags
    // and changed().
    if (isLoaded_ || isLoading_) return;
    isLoading_ = true;
    didFail_ = false;
    if (done) waiting_.push_back(std::move(done));
    emit changed();
    const QString path = fileToRead();
    const int generation = generation_;
    QPointer<FlightSchoolStore> self(this);
    AppJobs::start([self, path, generation] {
        std::shared_ptr<const FlightSchoolDirectory> d;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // A read that broke off midway must not reach the parser as if it were the whole file.
            if (f.error() == QFileDevice::NoError) {
                try {
                    d = FlightSchoolDirectory::build(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                } catch (const std::exception&) {
                    d.reset();
                }
            }
        }
        if (!d) logLine("[FlightSchoolStore] flightschools.json missing or unreadable");
        auto* app = QCoreApplication::instance();
        if (!app) return;
        // The application object lives on the GUI thread, so the queued call runs there. `self` is
        // looked at there too, never in the job.
        QMetaObject::invokeMethod(
            app,
            [self, d, generation] {
                if (self && self->generation_ == generation) self->install(d);
            },
            Qt::QueuedConnection);
    });
}

void FlightSchoolStore::install(std::shared_ptr<const FlightSchoolDirectory> d) {
    if (d) {
        directory_ = std::move(d);
        isLoaded_ = true;
    } else {
        didFail_ = true;
    }
    isLoading_ = false;
    // Taken out first: a callback may call loadIfNeeded() again after a failure, and that would
    // grow waiting_ during the loop. The flags are already final here, so listeners see the new
    // state.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    emit changed();
    for (auto& w : waiting) w();
}

const FlightSchool* FlightSchoolStore::school(const std::string& id) const {
    return isLoaded_ && directory_ ? directory_->school(id) : nullptr;
}

std::vector<const FlightSchool*> FlightSchoolStore::query(const std::string& text, const std::string& country,
                                                          const std::string& kind, bool onlyContact,
                                                          std::optional<Coordinate> origin) const {
    if (!isLoaded_ || !directory_) return {};
    return directory_->query(text, country, kind, onlyContact, origin);
}

}  // namespace brevanto::app
