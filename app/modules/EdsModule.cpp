// The calendar server's side of the study calendar, as a module of its own:
// libecal and what it pulls in (about fifteen libraries) are mapped only once
// a study event is written. Speaks plain C to the app (EdsStudyCalendar.cpp).
#include <libecal/libecal.h>

#include <string>

namespace {

using Sink = void (*)(void* ctx, const char* text);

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
EClient* connectDefault(int connectSeconds, std::string* why) {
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
    EClient* client =
        e_cal_client_connect_sync(source.p, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectSeconds, nullptr, &error);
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

extern "C" {

// 1 when the default calendar takes events; else 0 and the reason to `why`.
__attribute__((visibility("default"))) int brevanto_eds_request_access(int connectSeconds, Sink why, void* ctx) {
    std::string reason;
    GRef<EClient> client{connectDefault(connectSeconds, &reason)};
    if (!client.p && why) why(ctx, reason.c_str());
    return client.p != nullptr;
}

// Adds the VEVENT of the iCalendar text `ics`: 1 and the server's identifier
// to `id`, else 0 and the reason to `why`.
__attribute__((visibility("default"))) int brevanto_eds_save(const char* ics, int connectSeconds, Sink id, Sink why,
                                                             void* ctx) {
    auto fail = [&](const std::string& reason) {
        if (why) why(ctx, reason.c_str());
        return 0;
    };
    std::string reason;
    GRef<EClient> client{connectDefault(connectSeconds, &reason)};
    if (!client.p) return fail(reason);
    ICalComponent* cal = ics && *ics ? i_cal_component_new_from_string(ics) : nullptr;
    ICalComponent* vevent = cal ? i_cal_component_get_first_component(cal, I_CAL_VEVENT_COMPONENT) : nullptr;
    if (!vevent) {
        if (cal) g_object_unref(cal);
        return fail("the event could not be built");
    }
    gchar* uid = nullptr;
    GError* gerror = nullptr;
    const gboolean ok = e_cal_client_create_object_sync(E_CAL_CLIENT(client.p), vevent, E_CAL_OPERATION_FLAG_NONE, &uid,
                                                        nullptr, &gerror);
    g_object_unref(vevent);
    g_object_unref(cal);
    if (!ok) {
        g_free(uid);
        return fail(takeError(gerror, "the calendar refused the event"));
    }
    const std::string text = uid ? uid : "";
    g_free(uid);
    if (text.empty()) return fail("the calendar gave the event no identifier");
    if (id) id(ctx, text.c_str());
    return 1;
}

}  // extern "C"
