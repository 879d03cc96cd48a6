/*
 * Carries a guest account through its life: sign in with stored credentials, create one when there
 * are none, and later turn it into an account with a real address. Provisioning runs through
 * session check, credential store, local owner and sign-in, with creation last. Inner steps report
 * through small variants instead of exceptions, and the outer methods map those to results. They
 * share the client's session and the credential store, so the account operations must not overlap;
 * GuestAccountManager runs them under its lock. They also block on store, network and retry
 * pauses.
 */
#include "core/data/auth/GuestAccountService.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "core/data/auth/SessionWait.h"
#include "core/domain/Account.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::data::auth {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Code points of a UTF-8 text; invalid bytes count as one each.
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three; 0xF0 >> 3 is 30, so four.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text would read past it, so its first byte is taken
        // alone.
        if (i + n > s.size()) n = 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is
        // U+00E9.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Counts UTF-16 units, in which code points from U+10000 take two: the letter a followed by
// U+1F600 is five UTF-8 bytes but length 3.
std::size_t utf16Length(const std::string& s) {
    std::size_t n = 0;
    for (char32_t cp : codePoints(s)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

// A fixed list that does not depend on the locale. It includes no-break spaces such as U+00A0 and
// U+202F, but not the zero-width space U+200B.
bool isSecureWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string encodeUtf8(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        char32_t c = cps[i];
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12)); out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18)); out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Text content of a single JSON value ("recovered", "email", "error").
std::optional<std::string> scalarText(const Json& v) {
    if (v.is_object() || v.is_array() || v.is_null()) return std::nullopt;
    if (v.is_string()) return v.get<std::string>();
    return dumpJson(v);
}

}  // namespace

// Trims by code point, because some of these spaces take several bytes in UTF-8 and a byte-wise
// trim would miss them or cut into one. Whitespace alone gives empty text.
std::string trimSecureWhitespace(const std::string& s) {
    auto cps = codePoints(s);
    std::size_t b = 0, e = cps.size();
    while (b < e && isSecureWhitespace(cps[b])) ++b;
    while (e > b && isSecureWhitespace(cps[e - 1])) --e;
    return encodeUtf8(cps, b, e);
}

// Expects a trimmed address, since whitespace at any position is refused. The rest is a
// plausibility check on length, a single @ and the domain: b.co is accepted as a domain, while b,
// .co and b. are not. Guest addresses are refused too, or the account would still be taken for a
// guest.
bool isAcceptableSecureEmail(const std::string& e) {
    if (utf16Length(e) > 254) return false;
    for (char32_t c : codePoints(e))
        if (isSecureWhitespace(c)) return false;
    auto at = e.find('@');
    if (at == std::string::npos || at == 0 || e.find('@', at + 1) != std::string::npos) return false;
    std::string domain = e.substr(at + 1);
    if (utf16Length(domain) < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
        domain.back() == '.')
        return false;
    return !domain::isAnonymousAccountEmail(e);
}

// The two limits use different units: the minimum counts UTF-16 units, the maximum UTF-8 bytes. A
// U+00E9 counts once for the first and twice for the second.
bool isAcceptableSecurePassword(const std::string& password) {
    return utf16Length(password) >= MIN_PASSWORD_LENGTH && password.size() <= MAX_PASSWORD_BYTES;
}

// A true result makes callers drop the stored credentials, so only a clear refusal counts; other
// errors keep them for a later try. The description is a second sign for replies with status 400
// and another code.
bool istAbgelehnt(const AuthApiError& e) {
    if (lower(e.code()) == "invalid_credentials") return true;
    if (e.status() == 400) return lower(e.description()).find("invalid login credentials") != std::string::npos;
    return false;
}

bool istGedrosselt(const AuthApiError& e) {
    return e.status() == 429 || lower(e.code()) == "over_request_rate_limit";
}

// Reduces the service's code to a short tag for failure reasons: lower case, letters, digits and
// underscore, at most 40 characters. Bad-Code becomes badcode; when nothing is left, status 500
// gives http_500.
std::string code(const AuthApiError& e) {
    std::string kept;
    for (char c : lower(e.code())) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') kept += c;
        if (kept.size() == 40) break;
    }
    return kept.empty() ? "http_" + std::to_string(e.status()) : kept;
}

GuestAccountService::GuestAccountService(std::shared_ptr<SupabaseClient> client,
                                         std::shared_ptr<GuestCredentialStore> store,
                                         GuestAccountManager::OwnerQuery localOwner,
                                         std::vector<std::chrono::milliseconds> retryDelays,
                                         std::shared_ptr<Clock> clock)
    : client_(std::move(client)), store_(std::move(store)), localOwner_(std::move(localOwner)),
      retryDelays_(std::move(retryDelays)), clock_(clock ? std::move(clock) : Clock::system()) {}

AuthClient* GuestAccountService::auth() const { return dynamic_cast<AuthClient*>(client_.get()); }

// --- store ------------------------------------------------------------------

Ablage GuestAccountService::ablageJetzt() {
    // A failed read is kept apart from an empty store. Taking it for empty would let
    // kontoBereitstellen() create a second account over credentials that are merely unreadable for
    // now.
    try {
        return classifyStoredValue(store_->read().get());
    } catch (...) {
        return ablage::NichtLesbar{};
    }
}

// Reads the text back and compares, so true means the store returns what was written, not just
// that the write raised no error.
bool GuestAccountService::ablegen(const StoredGuest& gast) {
    std::string text = gast.encode();
    try {
        store_->write(text).get();
        auto back = store_->read().get();
        return back && *back == text;
    } catch (...) {
        return false;
    }
}

// Best effort: a failing store is ignored, so callers cannot rely on the credentials being gone.
void GuestAccountService::forgetStoredGuest() {
    try {
        store_->clear().get();
    } catch (...) {
    }
}

bool GuestAccountService::hasStoredGuest() { return std::holds_alternative<ablage::Da>(ablageJetzt()); }

// --- network steps ------------------------------------------------------------

http::HttpResponse GuestAccountService::post(const std::string& path, const std::string& body,
                                             const std::string& bearer, std::chrono::milliseconds timeout) {
    AuthClient* a = auth();
    if (!a) throw BackendTransportError("POST " + path + ": no networked backend client");
    std::string base = a->httpBase();
    while (!base.empty() && base.back() == '/') base.pop_back();
    http::HttpRequest r;
    r.method = "POST";
    r.url = base + path;
    r.body = body;
    r.timeout = timeout;
    // The apikey header is the public key in each request, while the bearer varies: the public key
    // again for creation and password sign-in, the user's token for securing.
    r.headers = {{"apikey", a->publicKey()}, {"Authorization", "Bearer " + bearer},
                 {"Content-Type", "application/json"}};
    return a->http().send(r);
}

Anlage GuestAccountService::anlegen(AnlageZweck zweck) {
    http::HttpResponse r;
    try {
        AuthClient* a = auth();
        if (!a) return anlage::Fehler{guest::Failed{"network"}};
        r = post("/functions/v1/create-anon-account", dumpJson(Json{{"purpose", wireValue(zweck)}}), a->publicKey(),
                 REQUEST_TIMEOUT_MS);
    } catch (...) {
        return anlage::Fehler{guest::Failed{"network"}};
    }
    const int s = r.status;
    // A 503 has a known meaning only with one of these marks in the body; otherwise it falls
    // through and becomes create_http_503.
    if (s == 503) {
        if (r.body.find("anon_signup_disabled") != std::string::npos) return anlage::Fehler{guest::Disabled{}};
        if (r.body.find("anon_signup_busy") != std::string::npos) return anlage::Fehler{guest::RateLimited{}};
    }
    if (s == 429) return anlage::Fehler{guest::RateLimited{}};
    if (s < 200 || s > 299) return anlage::Fehler{guest::Failed{"create_http_" + std::to_string(s)}};
    const anlage::Fehler bad{guest::Failed{"create_bad_response"}};
    Json j;
    try {
        j = parseJson(r.body);
    } catch (...) {
        return bad;
    }
    if (!j.is_object() || !j.contains("password")) return bad;
    for (const char* k : {"email", "password", "account_number"})
        if (j.contains(k) && (j[k].is_object() || j[k].is_array())) return bad;
    auto content = [&](const char* k) {
        return j.contains(k) ? scalarText(j[k]).value_or("") : std::string();
    };
    std::string email = content("email"), password = content("password"), number = content("account_number");
    if (utf16Length(password) < MIN_GENERATED_PASSWORD_LENGTH || blank(number) ||
        !domain::isAnonymousAccountEmail(email))
        return bad;
    bool recovered = false;
    if (j.contains("recovered"))
        if (auto t = scalarText(j["recovered"])) recovered = lower(*t) == "true";
    StoredGuest gast;
    gast.email = email;
    gast.password = password;
    gast.accountNumber = number;
    gast.createdAt = formatIsoInstant(clock_->now());
    // Stored before the first sign-in, so that after a failed sign-in the next run can still use
    // the account. If storing fails, the new account is not used at all.
    if (!ablegen(gast)) return anlage::Fehler{guest::Failed{"credential_store_failed"}};
    return anlage::Ok{gast, recovered};
}

Anmeldung GuestAccountService::anmelden(const StoredGuest& gast) {
    AuthClient* a = auth();
    if (!a) return anmeldung::Fehler{guest::Failed{"network"}};
    if (a->currentSession()) return anmeldung::Besetzt{};
    try {
        a->signInWithPassword(gast.email, gast.password);
        auto user = client_->currentUser();
        // The account id is learned from the sign-in, so it is added to the stored record now. If
        // that write fails, the sign-in still counts and the next one tries again.
        if (user && !user->id.empty() && gast.userId != user->id) {
            StoredGuest copy = gast;
            copy.userId = user->id;
            ablegen(copy);
        }
        return anmeldung::Ok{};
    } catch (const AuthApiError& e) {
        if (istAbgelehnt(e)) return anmeldung::Abgelehnt{};
        if (istGedrosselt(e)) return anmeldung::Fehler{guest::RateLimited{}};
        return anmeldung::Fehler{guest::Failed{"signin_" + code(e)}};
    } catch (...) {
        return anmeldung::Fehler{guest::Failed{"network"}};
    }
}

// --- provisioning -------------------------------------------------------------

std::optional<GuestAccountResult> GuestAccountService::sitzungsHindernis() {
    // None means the way is free. Waiting first matters, because a session still loading could
    // otherwise be overtaken by a guest sign-in.
    switch (sitzungGeladenNow(*client_, SESSION_WAIT_MS)) {
        case SessionStatus::Authenticated: return guest::AlreadySignedIn{};
        case SessionStatus::NotAuthenticated: return std::nullopt;
        case SessionStatus::RefreshFailed: return guest::Failed{"session_refresh_failed"};
        case SessionStatus::Initializing: return guest::Failed{"session_loading"};
    }
    return std::nullopt;
}

std::optional<std::string> GuestAccountService::besitzerOderNull() {
    if (!localOwner_) return std::nullopt;
    try {
        return localOwner_().get();
    } catch (...) {
        return std::nullopt;
    }
}

GuestAccountResult GuestAccountService::kontoBereitstellen(AnlageZweck zweck) {
    if (auto h = sitzungsHindernis()) return *h;
    Ablage a = ablageJetzt();
    if (std::holds_alternative<ablage::NichtLesbar>(a)) return guest::Failed{"credential_store_unavailable"};
    const StoredGuest* gast = std::get_if<ablage::Da>(&a) ? &std::get<ablage::Da>(a).gast : nullptr;
    auto owner = besitzerOderNull();
    // Local progress belongs to one account. With owner u1, a stored guest may go on only if its
    // userId is u1; no guest, another id or an id not yet learned stops here.
    if (owner && (!gast || gast->userId != owner)) return guest::OtherAccountOnDevice{};
    if (gast) {
        Anmeldung m = anmelden(*gast);
        if (std::holds_alternative<anmeldung::Ok>(m)) return guest::ResumedGuest{};
        if (std::holds_alternative<anmeldung::Besetzt>(m)) return guest::AlreadySignedIn{};
        if (auto* f = std::get_if<anmeldung::Fehler>(&m)) return f->ergebnis;
        // Only a refusal is left, so the credentials are useless. With an owner set, a new account
        // would have a different id than the progress on the device, so none is made.
        forgetStoredGuest();
        if (owner) return guest::OtherAccountOnDevice{};
    }
    return anlegenUndAnmelden(zweck);
}

// Creates, then signs in with the credentials just stored. A recovered account is reported as
// resumed rather than created. After a rate limit or network error at sign-in the stored guest
// stays for the next call.
GuestAccountResult GuestAccountService::anlegenUndAnmelden(AnlageZweck zweck) {
    Anlage made = anlegen(zweck);
    if (auto* f = std::get_if<anlage::Fehler>(&made)) return f->ergebnis;
    auto& ok = std::get<anlage::Ok>(made);
    Anmeldung m = anmelden(ok.gast);
    if (std::holds_alternative<anmeldung::Ok>(m))
        return ok.wiedergefunden ? GuestAccountResult{guest::ResumedGuest{}} : GuestAccountResult{guest::CreatedGuest{}};
    if (std::holds_alternative<anmeldung::Besetzt>(m)) return guest::AlreadySignedIn{};
    if (auto* f = std::get_if<anmeldung::Fehler>(&m)) return f->ergebnis;
    forgetStoredGuest();
    return guest::Failed{"signin_rejected"};
}

// Same path as kontoBereitstellen() but without owner check and without creation, so a refused
// guest ends as CredentialsRejected.
GuestAccountResult GuestAccountService::resumeStoredGuestNow() {
    if (auto h = sitzungsHindernis()) return *h;
    Ablage a = ablageJetzt();
    if (std::holds_alternative<ablage::NichtLesbar>(a)) return guest::Failed{"credential_store_unavailable"};
    if (std::holds_alternative<ablage::Leer>(a)) return guest::NoStoredGuest{};
    Anmeldung m = anmelden(std::get<ablage::Da>(a).gast);
    if (std::holds_alternative<anmeldung::Ok>(m)) return guest::ResumedGuest{};
    if (std::holds_alternative<anmeldung::Besetzt>(m)) return guest::AlreadySignedIn{};
    if (auto* f = std::get_if<anmeldung::Fehler>(&m)) return f->ergebnis;
    forgetStoredGuest();
    return guest::CredentialsRejected{};
}

// Matches by id first. The address, compared without case, also covers a record whose id was never
// learned.
void GuestAccountService::anschliessen(const std::string& uid, const std::optional<std::string>& email) {
    Ablage a = ablageJetzt();
    auto* da = std::get_if<ablage::Da>(&a);
    if (!da) return;
    if (da->gast.userId && *da->gast.userId == uid) return forgetStoredGuest();
    if (email && lower(*email) == lower(da->gast.email)) forgetStoredGuest();
}

// A guest id signed in under a non-guest address has been secured, so the stored guest password is
// obsolete. A record without userId is left alone. Exceptions are swallowed, as a posted task has
// nobody to report to.
void GuestAccountService::beobachteWert(const domain::AuthState& state) {
    try {
        auto* signedIn = std::get_if<domain::Authenticated>(&state);
        if (!signedIn || domain::isAnonymousAccountEmail(signedIn->profile.email)) return;
        Ablage a = ablageJetzt();
        auto* da = std::get_if<ablage::Da>(&a);
        if (da && da->gast.userId && *da->gast.userId == signedIn->profile.id) forgetStoredGuest();
    } catch (...) {
    }
}

// --- securing -------------------------------------------------------------------

SecureGuestResult GuestAccountService::secureGuestAccountNow(const std::string& email, const std::string& password) {
    AuthClient* a = auth();
    std::string e = trimSecureWhitespace(email);
    auto session = a ? a->currentSession() : std::nullopt;
    auto user = a ? a->currentUserRecord() : std::nullopt;
    std::optional<std::string> userEmail;
    if (user && user->contains("email") && (*user)["email"].is_string()) userEmail = (*user)["email"].get<std::string>();
    // Guest state is checked before the input, so a user without a guest session is not asked to
    // correct an address or password.
    if (!session || !user || !domain::isAnonymousAccountEmail(userEmail)) return secure::NotGuest{};
    if (!isAcceptableSecureEmail(e)) return secure::InvalidEmail{};
    if (!isAcceptableSecurePassword(password)) return secure::WeakPassword{};
    std::string gastId = user->value("id", std::string());
    Sicherung s = sichernAufrufen(gastId, e, password);
    // The address the service reports wins over the typed one, because the following sign-in has
    // to use the form it stored.
    if (s.ok) return nachDemSichern(*user, s.email.value_or(e), password, s.angemeldet);
    // The service no longer sees a guest while the local record does, so a refresh is tried to
    // bring the record up to date; its failure changes nothing in the answer.
    if (std::holds_alternative<secure::NotGuest>(s.fehler)) {
        try {
            a->refreshSession();
        } catch (...) {
        }
        return secure::NotGuest{};
    }
    return s.fehler;
}

// Returns the current token if more than TOKEN_MARGIN is left, otherwise refreshes first;
// erzwingen skips that test for a token the service has just refused. None means no session or a
// failed refresh.
std::optional<std::string> GuestAccountService::frischesToken(bool erzwingen) {
    AuthClient* a = auth();
    auto session = a ? a->currentSession() : std::nullopt;
    if (!session) return std::nullopt;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_->now().time_since_epoch()).count();
    if (!erzwingen && session->expiresAt > now + TOKEN_MARGIN.count()) return session->accessToken;
    try {
        a->refreshSession();
    } catch (...) {
        return std::nullopt;
    }
    return a->currentAccessToken();
}

GuestAccountService::Sicherung GuestAccountService::sichernAufrufen(const std::string& gastId,
                                                                    const std::string& email,
                                                                    const std::string& password) {
    Json body = Json::object();
    body["email"] = email;
    body["password"] = password;
    auto fail = [](SecureGuestResult r) { Sicherung s; s.fehler = std::move(r); return s; };
    auto token = frischesToken(false);
    if (!token) return fail(secure::Failed{"session_refresh_failed"});
    http::HttpResponse r;
    // The second round exists for one case: a 401 on the first, repeated with a forcibly refreshed
    // token. Another 401 ends as secure_unauthorized.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            r = post("/functions/v1/secure-guest-account", dumpJson(body), *token, REQUEST_TIMEOUT_MS);
        } catch (...) {
            // Without a reply the change may or may not have been made, so the outcome is found
            // out by a sign-in instead of a blind repeat.
            return verloreneAntwort(gastId, email, password);
        }
        if (r.status == 401 && attempt == 0) {
            token = frischesToken(true);
            if (!token) return fail(secure::Failed{"session_refresh_failed"});
            continue;
        }
        break;
    }
    std::optional<Json> reply;
    try {
        Json j = parseJson(r.body);
        if (j.is_object()) reply = std::move(j);
    } catch (...) {
    }
    std::string c;
    if (reply && reply->contains("error")) c = lower(scalarText((*reply)["error"]).value_or(""));
    const int s = r.status;
    // The status alone decides success; an unreadable body merely leaves the address unset, and
    // the caller falls back to the one it sent.
    if (s == 200) {
        Sicherung ok;
        ok.ok = true;
        if (reply && reply->contains("email"))
            if (auto t = scalarText((*reply)["email"]); t && !blank(*t)) ok.email = *t;
        return ok;
    }
    // Status and code must both match. A 400 with an unknown code reaches the last line as
    // secure_http_400.
    if (s == 400 && (c == "invalid_email" || c == "reserved_domain")) return fail(secure::InvalidEmail{});
    if (s == 400 && c == "weak_password") return fail(secure::WeakPassword{});
    if (s == 401) return fail(secure::Failed{"secure_unauthorized"});
    if (s == 409 && c == "email_exists") return fail(secure::EmailTaken{});
    if (s == 409 && c == "not_a_guest") return fail(secure::NotGuest{});
    if (s == 409 && c == "confirmation_required") return fail(secure::Failed{"confirmation_required"});
    if (s == 429) return fail(secure::Failed{"rate_limited"});
    if (s == 502 && c == "secure_failed") return fail(secure::Failed{"secure_failed"});
    return fail(secure::Failed{"secure_http_" + std::to_string(s)});
}

// Tries the new address and password: if they open the same account id, the lost request did
// succeed. Otherwise network is reported and the stored guest is kept.
GuestAccountService::Sicherung GuestAccountService::verloreneAntwort(const std::string& gastId,
                                                                     const std::string& email,
                                                                     const std::string& password) {
    auto session = passwortAnmeldungRoh(email, password);
    std::string id = session && session->user.is_object() ? session->user.value("id", std::string()) : "";
    // The id must match, since the address and password could also belong to an account that
    // existed before.
    if (!session || id.empty() || id != gastId) {
        Sicherung s;
        s.fehler = secure::Failed{"network"};
        return s;
    }
    Sicherung ok;
    ok.ok = true;
    try {
        auth()->importSession(*session);
        if (session->user.contains("email"))
            if (auto t = scalarText(session->user["email"]); t && !blank(*t)) ok.email = *t;
        // Set last, so a failed import leaves it false and nachDemSichern() signs in itself.
        ok.angemeldet = true;
    } catch (...) {
        ok.email.reset();
    }
    return ok;
}

// Sends the password sign-in by hand, not through signInWithPassword(), so the client's session
// stays untouched until the account id has been compared.
std::optional<ClientSession> GuestAccountService::passwortAnmeldungRoh(const std::string& email,
                                                                       const std::string& password) {
    try {
        Json body = Json::object();
        body["email"] = email;
        body["password"] = password;
        auto r = post("/auth/v1/token?grant_type=password", dumpJson(body), auth()->publicKey(),
                      std::chrono::milliseconds(10000));
        if (r.status != 200) return std::nullopt;
        auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_->now().time_since_epoch()).count();
        return ClientSession::fromTokenReply(parseJson(r.body), now);
    } catch (...) {
        return std::nullopt;
    }
}

// Runs after the backend has made the change, so each return is Secured even if no sign-in works;
// what remains is to drop the old credentials and move the client to the new ones.
SecureGuestResult GuestAccountService::nachDemSichern(const Json& gast, const std::string& email,
                                                      const std::string& password, bool angemeldet) {
    std::string id = gast.value("id", std::string());
    std::string gastEmail = gast.contains("email") && gast["email"].is_string() ? gast["email"].get<std::string>() : "";
    Ablage a = ablageJetzt();
    if (auto* da = std::get_if<ablage::Da>(&a)) {
        if ((da->gast.userId && *da->gast.userId == id) || lower(da->gast.email) == lower(gastEmail))
            forgetStoredGuest();
    }
    AuthClient* auth_ = auth();
    auto currentId = [&]() -> std::string {
        auto u = client_->currentUser();
        return u ? u->id : std::string();
    };
    if (angemeldet && currentId() == id) return secure::Secured{};
    // A first try without a pause, then one after each delay: with 500, 1000 and 2000 ms that is
    // four tries and 3.5 s of waiting.
    std::vector<std::chrono::milliseconds> waits = {std::chrono::milliseconds(0)};
    waits.insert(waits.end(), retryDelays_.begin(), retryDelays_.end());
    for (auto w : waits) {
        if (w.count() > 0) std::this_thread::sleep_for(w);
        try {
            auth_->signInWithPassword(email, password);
            return secure::Secured{};
        } catch (...) {
        }
    }
    // The tries failed and the client still holds a session of this account. It is cleared so that
    // the user signs in with the new address; a session of another account is not touched.
    if (currentId() == id) {
        try {
            auth_->clearLocalSession();
        } catch (...) {
        }
    }
    return secure::Secured{};
}

}  // namespace palomir::trainer::data::auth
