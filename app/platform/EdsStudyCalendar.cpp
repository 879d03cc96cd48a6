// Evolution Data Server's headers come first: GLib uses names that Qt's
// headers turn into macros.
#ifdef BREVANTO_HAVE_ECAL
#include <libecal/libecal.h>
#endif

#include "app/platform/StudyCalendar.h"

namespace brevanto::app {

#ifdef BREVANTO_HAVE_ECAL
namespace {

template <class T>
struct GRef {
    T* p = nullptr;
    ~GRef() {
        if (p) g_object_unref(p);
    }
};

std::string takeError(GError* e, const char* fallback) {
    std::string text = e && e->message ? e->message : fallback;
    if (e) g_error_free(e);
    return text;
}

// The writable default calendar, or none with the reason.
EClient* connectDefault(std::string* why) {
    GError* error = nullptr;
    // GLib ends the whole process when its session bus closes; the app
    // outlives a bus that goes away.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    GRef<ESourceRegistry> registry{e_source_registry_new_sync(nullptr, &error)};
    if (!registry.p) {
        *why = takeError(error, "no source registry");
        return nullptr;
    }
    // Without a registry service the list is empty (and asking for the
    // default would only complain).
    GList* calendars = e_source_registry_list_enabled(registry.p, E_SOURCE_EXTENSION_CALENDAR);
    const bool any = calendars != nullptr;
    g_list_free_full(calendars, g_object_unref);
    if (!any) {
        *why = "no calendar";
        return nullptr;
    }
    GRef<ESource> source{e_source_registry_ref_default_calendar(registry.p)};
    if (!source.p) {
        *why = "no default calendar";
        return nullptr;
    }
    EClient* client = e_cal_client_connect_sync(source.p, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                EdsStudyCalendar::kConnectSeconds, nullptr, &error);
    if (!client) {
        *why = takeError(error, "calendar did not connect");
        return nullptr;
    }
    if (e_client_is_readonly(client)) {
        g_object_unref(client);
        *why = "the default calendar is read-only";
        return nullptr;
    }
    return client;
}

}  // namespace

bool EdsStudyCalendar::built() { return true; }

bool EdsStudyCalendar::requestAccess() {
    std::string why;
    GRef<EClient> client{connectDefault(&why)};
    return client.p != nullptr;
}

std::optional<std::string> EdsStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
    std::string why;
    GRef<EClient> client{connectDefault(&why)};
    if (!client.p) {
        if (error) *error = why;
        return std::nullopt;
    }
    const QByteArray ics = studyEventIcs(event, newEventUid());
    ICalComponent* cal = ics.isEmpty() ? nullptr : i_cal_component_new_from_string(ics.constData());
    ICalComponent* vevent = cal ? i_cal_component_get_first_component(cal, I_CAL_VEVENT_COMPONENT) : nullptr;
    if (!vevent) {
        if (cal) g_object_unref(cal);
        if (error) *error = "the event could not be built";
        return std::nullopt;
    }
    gchar* uid = nullptr;
    GError* gerror = nullptr;
    const gboolean ok = e_cal_client_create_object_sync(E_CAL_CLIENT(client.p), vevent, E_CAL_OPERATION_FLAG_NONE, &uid,
                                                        nullptr, &gerror);
    g_object_unref(vevent);
    g_object_unref(cal);
    if (!ok) {
        if (error) *error = takeError(gerror, "the calendar refused the event");
        g_free(uid);
        return std::nullopt;
    }
    std::string id = uid ? uid : "";
    g_free(uid);
    if (id.empty()) {
        if (error) *error = "the calendar gave the event no identifier";
        return std::nullopt;
    }
    return id;
}

#else

bool EdsStudyCalendar::built() { return false; }
bool EdsStudyCalendar::requestAccess() { return false; }
std::optional<std::string> EdsStudyCalendar::saveDailyEvent(const DailyStudyEvent&, std::string* error) {
    if (error) *error = "this build has no Evolution Data Server support";
    return std::nullopt;
}

#endif

}  // namespace brevanto::app
