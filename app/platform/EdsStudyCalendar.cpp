/*
 * Writes a daily study event to the calendar through C-style functions looked up in the "eds"
 * module. The module hands text back through sink callbacks, each given a context pointer that
 * says where to store it. Results are plain ints, with 0 meaning failure.
 */
#include "app/platform/PlatformModule.h"
#include "app/platform/StudyCalendar.h"

namespace brevanto::app {

// The calendar server is reached through its module (app/modules), loaded
// the first time an event is written.
namespace {
using Sink = void (*)(void* ctx, const char* text);
using RequestFn = int (*)(int, Sink, void*);
using SaveFn = int (*)(const char*, int, Sink, Sink, void*);

void toString(void* ctx, const char* text) { *static_cast<std::string*>(ctx) = text ? text : ""; }

struct Texts {
    std::string id, why;
};
// Copies the text, so the module's pointer is needed only during the call; null becomes empty.
void toId(void* ctx, const char* text) { static_cast<Texts*>(ctx)->id = text ? text : ""; }
void toWhy(void* ctx, const char* text) { static_cast<Texts*>(ctx)->why = text ? text : ""; }

// The cast is unchecked: Fn must match the signature the module exports under that name.
template <class Fn>
Fn symbol(const char* name, std::string* why) {
#ifdef BREVANTO_HAVE_ECAL
    return reinterpret_cast<Fn>(platformModuleSymbol("eds", name, why));
#else
    (void)name;
    if (why) *why = "this build has no Evolution Data Server support";
    return nullptr;
#endif
}
}  // namespace

bool EdsStudyCalendar::built() { return symbol<SaveFn>("brevanto_eds_save", nullptr) != nullptr; }

bool EdsStudyCalendar::requestAccess() {
    // Serves both the lookup and the sink; the reason is not passed on, only the bool.
    std::string why;
    auto request = symbol<RequestFn>("brevanto_eds_request_access", &why);
    return request && request(kConnectSeconds, &toString, &why) != 0;
}

std::optional<std::string> EdsStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
    Texts out;
    auto save = symbol<SaveFn>("brevanto_eds_save", &out.why);
    if (!save) {
        if (error) *error = out.why;
        return std::nullopt;
    }
    // Kept in a local because save reads its bytes through constData().
    const QByteArray ics = studyEventIcs(event, newEventUid());
    // Both sinks get the same context; each fills its own field.
    if (save(ics.constData(), kConnectSeconds, &toId, &toWhy, &out) == 0) {
        // The module may fail without giving a reason, so the caller gets a general one.
        if (error) *error = out.why.empty() ? std::string("the calendar refused the event") : out.why;
        return std::nullopt;
    }
    return out.id;
}

}  // namespace brevanto::app
