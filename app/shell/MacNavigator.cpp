/*
 * Keeps a stack of routes per section and announces changes through one signal, changed(), after
 * which listeners read the state again. Moves that open a section with a fresh path run through
 * wechseln, while push, replaceLast, back and popToRoot edit the current stack in place. A round
 * on top of that stack blocks go, back, startSubject, startMixed and openTopic; setPath,
 * popToRoot, startRadio and replay still work then.
 */
#include "app/shell/MacNavigator.h"

#include <QPointer>
#include <QTimer>

namespace brevanto::app {

MacNavigator::MacNavigator(QObject* parent) : QObject(parent) {}

std::vector<Route> MacNavigator::pathOf(MacSection s) const {
    // Looks up with find, since operator[] would add an entry and hasEntry would then report a
    // section nobody opened.
    auto it = paths_.find(s);
    return it == paths_.end() ? std::vector<Route>{} : it->second;
}

bool MacNavigator::inRound() const {
    auto it = paths_.find(section_);
    return it != paths_.end() && !it->second.empty() && it->second.back().isRound();
}

void MacNavigator::setPath(MacSection s, std::vector<Route> path) {
    paths_[s] = std::move(path);
    emit changed();
}

void MacNavigator::go(MacSection s) {
    if (inRound() || s == section_) return;
    // Passing no path keeps the target's stack, so the section reopens where it was left.
    wechseln(s, std::nullopt);
}

void MacNavigator::push(const Route& r) {
    paths_[section_].push_back(r);
    emit changed();
}

void MacNavigator::replaceLast(const Route& r) {
    auto& stack = paths_[section_];
    // On an empty stack this acts as a plain push.
    if (!stack.empty()) stack.pop_back();
    stack.push_back(r);
    emit changed();
}

void MacNavigator::back() {
    if (inRound()) return;
    auto it = paths_.find(section_);
    if (it == paths_.end() || it->second.empty()) return;
    it->second.pop_back();
    emit changed();
}

void MacNavigator::popToRoot() {
    paths_[section_] = {};
    emit changed();
}

void MacNavigator::startSubject(const std::string& subjectStorageId) {
    if (inRound()) return;
    // Forgets the radio round, or a later replay would start it instead of this subject.
    letzteFunkrunde_.reset();
    wechseln(MacSection::cockpit, std::vector<Route>{Route::cinematic(subjectStorageId)});
}

void MacNavigator::startMixed() {
    if (inRound()) return;
    letzteFunkrunde_.reset();
    wechseln(MacSection::cockpit, std::vector<Route>{Route::play(std::nullopt)});
}

void MacNavigator::startRadio(const std::string& license, const std::optional<std::string>& areaId) {
    letzteFunkrunde_ = RadioRound{license, areaId};
    wechseln(MacSection::cockpit, std::vector<Route>{Route::radioPlay(license, areaId)});
}

void MacNavigator::openTopic(const std::string& slug) {
    if (inRound()) return;
    wechseln(MacSection::topics, std::vector<Route>{Route::topicDetail(slug)});
}

void MacNavigator::replay(const std::optional<std::string>& subjectStorageId) {
    if (letzteFunkrunde_) {
        wechseln(MacSection::cockpit,
                 std::vector<Route>{Route::radioPlay(letzteFunkrunde_->license, letzteFunkrunde_->areaId)});
        return;
    }
    letzteFunkrunde_.reset();
    if (subjectStorageId)
        wechseln(MacSection::cockpit, std::vector<Route>{Route::cinematic(*subjectStorageId)});
    else
        wechseln(MacSection::cockpit, std::vector<Route>{Route::play(std::nullopt)});
}

// A switch with a new path first shows the target's root, then hands it the
// routes one event-loop turn later, so the stack view pushes them on screen.
void MacNavigator::wechseln(MacSection target, std::optional<std::vector<Route>> pfad) {
    // Already on the target, the path is swapped at once with a single changed().
    if (target == section_) {
        if (pfad) setPath(target, std::move(*pfad));
        return;
    }
    if (pfad) paths_[target] = {};
    section_ = target;
    emit changed();
    if (pfad && !pfad->empty()) {
        QPointer<MacNavigator> self(this);
        // From topics, startMixed emits changed() twice: first with cockpit empty, then with the
        // play route on it.
        QTimer::singleShot(0, this, [self, target, routes = std::move(*pfad)]() mutable {
            // If the section changed again before this turn, the routes are dropped and the target
            // stays at its root.
            if (!self || self->section_ != target) return;
            self->setPath(target, std::move(routes));
        });
    }
}

}  // namespace brevanto::app
