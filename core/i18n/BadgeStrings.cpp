/*
 * Keeps the badge texts as one constant grid, a row per language and a column per key, and turns a
 * language code plus a key into an owned string. Codes, keys and rows are joined purely by
 * position into one matrix, which a process-wide instance builds on first use. Lookups go through
 * that instance: a record or a bare id becomes a key such as badge.century.name, the matrix
 * resolves it, and the record's own text stands in when nothing is found. An id that matches no
 * badge never reaches the matrix.
 */
#include "core/i18n/BadgeStrings.h"

#include <array>

#include "core/i18n/NameTableCodes.h"

namespace palomir::trainer::i18n {

namespace {

using Row = std::array<std::string_view, 20>;

// Position is the only link between a key and its texts: the key at index i names column i of each
// row below. Names and descriptions alternate, so badge b, counted from 0, owns columns 2b and
// 2b+1; daily-7 is badge 8 and owns columns 16 and 17. A new badge therefore needs two keys here,
// a wider Row and two texts at the same place in all 28 rows. A row with too few texts still
// compiles and ends in empty views, while one with too many does not.
constexpr std::array<std::string_view, 20> kKeys{
    "badge.first-flight.name",  "badge.first-flight.desc",  "badge.first-correct.name", "badge.first-correct.desc",
    "badge.hot-streak-5.name",  "badge.hot-streak-5.desc",  "badge.hot-streak-10.name", "badge.hot-streak-10.desc",
    "badge.cross-country.name", "badge.cross-country.desc", "badge.century.name",       "badge.century.desc",
    "badge.all-subjects.name",  "badge.all-subjects.desc",  "badge.daily-3.name",       "badge.daily-3.desc",
    "badge.daily-7.name",       "badge.daily-7.desc",       "badge.ppl-rating.name",    "badge.ppl-rating.desc",
};

// One row per language, in the order of kNameTableCodes; within a row, name
// and description of each badge in table order.
constexpr std::array<Row, 28> kTexts{{
    // DE
    {"Erster Flug", "Beantworte 1 Frage", "Erstes Solo", "1 Frage richtig", "Lauf", "5er-Serie", "Volle Schubkraft",
     "10er-Serie", "Überlandflug", "50 Fragen beantwortet", "Hundert", "100 Fragen richtig", "Allrounder",
     "Jedes Fach berührt", "Disziplin", "3 Tage in Folge", "Wochenpilot", "7 Tage in Folge", "PPL erreicht",
     "5 h Flugzeit geloggt"},
    // EN
    {"First Flight", "Answer 1 question", "First Solo", "1 question correct", "Streak", "5 in a row", "Full Power",
     "10 in a row", "Cross-Country", "50 questions answered", "Century", "100 questions correct", "All-Rounder",
     "Every subject touched", "Discipline", "3 days in a row", "Full Week", "7 days in a row", "PPL Reached",
     "5 h flight time logged"},
    // FR
    {"Premier vol", "Réponds à 1 question", "Premier solo", "1 bonne réponse", "Série", "5 d'affilée", "Plein gaz",
     "10 d'affilée", "Vol de navigation", "50 réponses données", "Centurion", "100 bonnes réponses", "Polyvalent",
     "Chaque matière abordée", "Discipline", "3 jours d'affilée", "Semaine complète", "7 jours d'affilée",
     "PPL atteint", "5 h de vol enregistrées"},
    // NL
    {"Eerste vlucht", "Beantwoord 1 vraag", "Eerste solo", "1 vraag goed", "Reeks", "5 op een rij", "Vol vermogen",
     "10 op een rij", "Overlandvlucht", "50 vragen beantwoord", "Honderd", "100 vragen goed", "Allrounder",
     "Elk vak geprobeerd", "Discipline", "3 dagen op rij", "Volle week", "7 dagen op rij", "PPL bereikt",
     "5 u vliegtijd gelogd"},
    // SL
    {"Prvi let", "Odgovori na 1 vprašanje", "Prvi samostojni let", "1 pravilen odgovor", "Niz", "5 zapored",
     "Polna moč", "10 zapored", "Prelet", "50 odgovorjenih vprašanj", "Stotica", "100 pravilnih odgovorov",
     "Vsestranski", "Vsak predmet preizkušen", "Disciplina", "3 dni zapored", "Cel teden", "7 dni zapored",
     "PPL dosežen", "5 h letenja zabeleženih"},
    // IC
    {"Fyrsta flugið", "Svaraðu 1 spurningu", "Fyrsta einflugið", "1 rétt svar", "Runa", "5 í röð", "Fullt afl",
     "10 í röð", "Yfirlandsflug", "50 spurningum svarað", "Hundrað", "100 rétt svör", "Fjölhæfni", "Öll fög prófuð",
     "Agi", "3 dagar í röð", "Heil vika", "7 dagar í röð", "PPL náð", "5 klst flugtími skráður"},
    // RO
    {"Primul zbor", "Răspunde la 1 întrebare", "Primul solo", "1 răspuns corect", "Serie", "5 la rând",
     "Putere maximă", "10 la rând", "Zbor de navigație", "50 de întrebări răspunse", "O sută", "100 de răspunsuri corecte",
     "Polivalent", "Fiecare materie încercată", "Disciplină", "3 zile la rând", "Săptămână completă", "7 zile la rând",
     "PPL atins", "5 h de zbor înregistrate"},
    // ES
    {"Primer vuelo", "Responde 1 pregunta", "Primer solo", "1 respuesta correcta", "Racha", "5 seguidas",
     "Potencia máxima", "10 seguidas", "Travesía", "50 preguntas respondidas", "Centena", "100 respuestas correctas",
     "Todoterreno", "Todas las materias probadas", "Disciplina", "3 días seguidos", "Semana completa",
     "7 días seguidos", "PPL alcanzado", "5 h de vuelo registradas"},
    // IT
    {"Primo volo", "Rispondi a 1 domanda", "Primo solo", "1 risposta esatta", "Serie", "5 di fila", "Piena potenza",
     "10 di fila", "Navigazione", "50 risposte date", "Cento", "100 risposte esatte", "Tuttofare",
     "Ogni materia provata", "Disciplina", "3 giorni di fila", "Settimana piena", "7 giorni di fila",
     "PPL raggiunto", "5 h di volo registrate"},
    // PT
    {"Primeiro voo", "Responde a 1 pergunta", "Primeiro solo", "1 resposta certa", "Sequência", "5 seguidas",
     "Potência máxima", "10 seguidas", "Navegação", "50 perguntas respondidas", "Centena", "100 respostas certas",
     "Polivalente", "Todas as matérias experimentadas", "Disciplina", "3 dias seguidos", "Semana completa",
     "7 dias seguidos", "PPL alcançado", "5 h de voo registadas"},
    // PL
    {"Pierwszy lot", "Odpowiedz na 1 pytanie", "Pierwszy samodzielny", "1 poprawna odpowiedź", "Seria", "5 z rzędu",
     "Pełna moc", "10 z rzędu", "Przelot", "50 udzielonych odpowiedzi", "Setka", "100 poprawnych odpowiedzi",
     "Wszechstronny", "Każdy przedmiot rozpoczęty", "Dyscyplina", "3 dni z rzędu", "Pełny tydzień", "7 dni z rzędu",
     "PPL osiągnięty", "5 h nalotu zapisane"},
    // CS
    {"První let", "Odpověz na 1 otázku", "První sólo", "1 správná odpověď", "Série", "5 v řadě", "Plný výkon",
     "10 v řadě", "Přelet", "50 zodpovězených otázek", "Stovka", "100 správných odpovědí", "Všestranný",
     "Každý předmět vyzkoušen", "Disciplína", "3 dny v řadě", "Celý týden", "7 dní v řadě", "PPL dosaženo",
     "5 h letového času zapsáno"},
    // SK
    {"Prvý let", "Odpovedz na 1 otázku", "Prvé sólo", "1 správna odpoveď", "Séria", "5 za sebou", "Plný výkon",
     "10 za sebou", "Prelet", "50 zodpovedaných otázok", "Stovka", "100 správnych odpovedí", "Všestranný",
     "Každý predmet vyskúšaný", "Disciplína", "3 dni za sebou", "Celý týždeň", "7 dní za sebou", "PPL dosiahnuté",
     "5 h letového času zapísaných"},
    // HU
    {"Első repülés", "Válaszolj 1 kérdésre", "Első egyedül repülés", "1 helyes válasz", "Sorozat", "5 egymás után",
     "Teljes gáz", "10 egymás után", "Útvonalrepülés", "50 megválaszolt kérdés", "Száz", "100 helyes válasz",
     "Sokoldalú", "Minden tantárgy kipróbálva", "Fegyelem", "3 nap egymás után", "Teljes hét", "7 nap egymás után",
     "PPL elérve", "5 óra repülési idő naplózva"},
    // SV
    {"Första flygningen", "Svara på 1 fråga", "Första solot", "1 rätt svar", "Svit", "5 i rad", "Full gas",
     "10 i rad", "Distansflygning", "50 frågor besvarade", "Hundra", "100 rätta svar", "Allrundare",
     "Alla ämnen provade", "Disciplin", "3 dagar i rad", "Hel vecka", "7 dagar i rad", "PPL uppnått",
     "5 h flygtid loggad"},
    // DA
    {"Første flyvning", "Besvar 1 spørgsmål", "Første solo", "1 rigtigt svar", "Stime", "5 i træk", "Fuld kraft",
     "10 i træk", "Strækflyvning", "50 spørgsmål besvaret", "Hundrede", "100 rigtige svar", "Alsidig",
     "Alle fag prøvet", "Disciplin", "3 dage i træk", "Hel uge", "7 dage i træk", "PPL nået", "5 t flyvetid logget"},
    // FI
    {"Ensimmäinen lento", "Vastaa 1 kysymykseen", "Ensimmäinen soolo", "1 oikea vastaus", "Putki", "5 peräkkäin",
     "Täysi teho", "10 peräkkäin", "Matkalento", "50 kysymykseen vastattu", "Sata", "100 oikeaa vastausta",
     "Monitaituri", "Jokaista ainetta kokeiltu", "Kuri", "3 päivää peräkkäin", "Täysi viikko", "7 päivää peräkkäin",
     "PPL saavutettu", "5 h lentoaikaa kirjattu"},
    // ET
    {"Esimene lend", "Vasta 1 küsimusele", "Esimene soolo", "1 õige vastus", "Seeria", "5 järjest", "Täisvõimsus",
     "10 järjest", "Marsruutlend", "50 küsimusele vastatud", "Sada", "100 õiget vastust", "Universaal",
     "Iga aine proovitud", "Distsipliin", "3 päeva järjest", "Terve nädal", "7 päeva järjest", "PPL saavutatud",
     "5 h lennuaega logitud"},
    // LV
    {"Pirmais lidojums", "Atbildi uz 1 jautājumu", "Pirmais solo", "1 pareiza atbilde", "Sērija", "5 pēc kārtas",
     "Pilna jauda", "10 pēc kārtas", "Maršruta lidojums", "50 atbildēti jautājumi", "Simts", "100 pareizas atbildes",
     "Universāls", "Katrs priekšmets izmēģināts", "Disciplīna", "3 dienas pēc kārtas", "Pilna nedēļa",
     "7 dienas pēc kārtas", "PPL sasniegts", "5 h lidojuma laika reģistrētas"},
    // LT
    {"Pirmasis skrydis", "Atsakyk į 1 klausimą", "Pirmasis savarankiškas", "1 teisingas atsakymas", "Serija",
     "5 iš eilės", "Visa galia", "10 iš eilės", "Maršruto skrydis", "50 atsakytų klausimų", "Šimtas",
     "100 teisingų atsakymų", "Universalus", "Išbandytas kiekvienas dalykas", "Disciplina", "3 dienos iš eilės",
     "Visa savaitė", "7 dienos iš eilės", "PPL pasiektas", "5 val. skrydžio laiko užregistruota"},
    // EL
    {"Πρώτη πτήση", "Απάντησε σε 1 ερώτηση", "Πρώτο σόλο", "1 σωστή απάντηση", "Σερί", "5 στη σειρά",
     "Πλήρης ισχύς", "10 στη σειρά", "Πτήση ναυτιλίας", "50 απαντημένες ερωτήσεις", "Εκατοστάρα",
     "100 σωστές απαντήσεις", "Πολυτεχνίτης", "Κάθε μάθημα δοκιμασμένο", "Πειθαρχία", "3 μέρες στη σειρά",
     "Πλήρης εβδομάδα", "7 μέρες στη σειρά", "PPL επιτεύχθηκε", "5 ώρες πτήσης καταγεγραμμένες"},
    // BG
    {"Първи полет", "Отговори на 1 въпрос", "Първо соло", "1 верен отговор", "Серия", "5 поредни", "Пълна мощност",
     "10 поредни", "Маршрутен полет", "50 отговорени въпроса", "Стотица", "100 верни отговора", "Универсален",
     "Всеки предмет опитан", "Дисциплина", "3 поредни дни", "Пълна седмица", "7 поредни дни", "PPL постигнат",
     "5 ч полетно време записани"},
    // HR
    {"Prvi let", "Odgovori na 1 pitanje", "Prvi samostalni let", "1 točan odgovor", "Niz", "5 zaredom", "Puna snaga",
     "10 zaredom", "Prelet", "50 odgovorenih pitanja", "Stotka", "100 točnih odgovora", "Svestrani",
     "Svaki predmet isproban", "Disciplina", "3 dana zaredom", "Cijeli tjedan", "7 dana zaredom", "PPL dostignut",
     "5 h leta upisano"},
    // GA
    {"An Chéad Eitilt", "Freagair 1 cheist", "An Chéad Solo", "1 cheist i gceart", "Sraith", "5 as a chéile",
     "Lánchumhacht", "10 as a chéile", "Trastíre", "50 ceist freagartha", "Céad", "100 ceist i gceart",
     "Ilchumasach", "Gach ábhar triailte", "Smacht", "3 lá as a chéile", "Seachtain Iomlán", "7 lá as a chéile",
     "PPL Bainte Amach", "5 u d'am eitilte logáilte"},
    // MT
    {"L-Ewwel Titjira", "Wieġeb 1 mistoqsija", "L-Ewwel Solo", "1 mistoqsija tajba", "Sensiela", "5 wara xulxin",
     "Qawwa Sħiħa", "10 wara xulxin", "Titjira Cross-Country", "50 mistoqsija mwieġba", "Mija",
     "100 mistoqsija tajba", "Versatili", "Kull suġġett ippruvat", "Dixxiplina", "3 ijiem wara xulxin",
     "Ġimgħa Sħiħa", "7 ijiem wara xulxin", "PPL Milħuq", "5 h ħin ta' titjir irreġistrat"},
    // RU
    {"Первый полёт", "Ответь на 1 вопрос", "Первый самостоятельный", "1 верный ответ", "Серия", "5 подряд",
     "Полная мощность", "10 подряд", "Маршрутный полёт", "Отвечено на 50 вопросов", "Сотня", "100 верных ответов",
     "Универсал", "Каждый предмет затронут", "Дисциплина", "3 дня подряд", "Полная неделя", "7 дней подряд",
     "PPL получен", "5 ч налёта записано"},
    // AR
    {"الرحلة الأولى", "أجب عن 1 سؤال", "الطيران المنفرد الأول", "1 إجابة صحيحة", "سلسلة", "5 متتالية",
     "قوة كاملة", "10 متتالية", "رحلة عبر البلاد", "50 سؤالاً مُجاباً", "المئة", "100 إجابة صحيحة",
     "متعدد المهارات", "كل المواد مجرَّبة", "الانضباط", "3 أيام متتالية", "أسبوع كامل", "7 أيام متتالية",
     "تم بلوغ PPL", "5 ساعات طيران مسجلة"},
    // ZH
    {"首次飞行", "回答 1 道题", "首次单飞", "答对 1 道题", "连胜", "连对 5 题", "全推力", "连对 10 题", "转场飞行",
     "已答 50 题", "百题", "答对 100 题", "全能", "每个科目都涉猎", "自律", "连续 3 天", "满一周", "连续 7 天",
     "达成 PPL", "已记录 5 小时飞行时间"},
}};

// Reduces the grid to one pointer per language, so that the matrix can take tables of different
// widths: the badge and rank rows have different array types, but a pointer to the first text
// looks the same for both. The row length is lost on the way, which leaves the key list as the
// only statement of how many texts may be read behind each pointer. The lambda runs at compile
// time, which works because kTexts has static storage and its addresses are constants.
constexpr auto kRows = [] {
    std::array<const std::string_view*, 28> rows{};
    // Row i must stay the language at index i of kNameTableCodes. For example, rows[2] points at
    // "Premier vol", the first text of FR, and rows[2][16] is "Semaine complète".
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kTexts[i].data();
    return rows;
}();

// The field names matter: the name template in the class reads id and name from whatever record it
// gets, so this struct can be passed to it just like the domain's badge. The table's texts repeat
// the DE row of the grid, for instance "Wochenpilot" in both, so a changed German wording belongs
// in both places. The ids must equal the middle part of the keys, because the key is put together
// from them.
struct BuiltIn {
    std::string_view id, name, description;
};

// The ten badges' ids with their built-in (German) texts.
constexpr std::array<BuiltIn, 10> kBadges{{
    {"first-flight", "Erster Flug", "Beantworte 1 Frage"},
    {"first-correct", "Erstes Solo", "1 Frage richtig"},
    {"hot-streak-5", "Lauf", "5er-Serie"},
    {"hot-streak-10", "Volle Schubkraft", "10er-Serie"},
    {"cross-country", "Überlandflug", "50 Fragen beantwortet"},
    {"century", "Hundert", "100 Fragen richtig"},
    {"all-subjects", "Allrounder", "Jedes Fach berührt"},
    {"daily-3", "Disziplin", "3 Tage in Folge"},
    {"daily-7", "Wochenpilot", "7 Tage in Folge"},
    {"ppl-rating", "PPL erreicht", "5 h Flugzeit geloggt"},
}};

}  // namespace

namespace detail {
// Pairs the three tables by index: code i with row i, key j with column j. Reordering one of them
// alone would still compile and would return texts of the wrong language or badge. All three have
// static storage, so pointers and views into them stay valid for the whole run. The function has
// external linkage and is declared in the header, so a matrix can also be built without going
// through the shared instance.
TextMatrix makeBadgeMatrix() { return TextMatrix(kNameTableCodes, kKeys, kRows); }
}  // namespace detail

// Private, so that shared() is the one place that creates an instance. The returned matrix is
// built directly in the member, without a copy or move.
BadgeStrings::BadgeStrings() : matrix_(detail::makeBadgeMatrix()) {}

// The static lookups reach the matrix through here, so no caller has to set anything up first. The
// first call pays for building the matrix, later ones only return the reference.
const BadgeStrings& BadgeStrings::shared() {
    // The language makes this initialization happen once, even when several threads arrive
    // together. The object is allocated and deliberately has no matching delete: its destructor
    // does not run at exit, so destructors of other static objects can still look up texts.
    static const auto& instance = *new BadgeStrings();
    return instance;
}

// Example: "FR" with "badge.daily-7.name" meets row 2, column 16 and gives "Semaine complète".
// With a key that is not in kKeys no language can help, and the fallback is returned. The key is
// often a view of a temporary string built by name() or description(), which lives only until this
// call returns, so it must not be stored.
std::string BadgeStrings::lookup(std::string_view lang, std::string_view key, std::string_view fallback) {
    auto text = shared().matrix_.resolve(lang, key);
    // The result is copied into a string of its own. That matters for the fallback, which can be a
    // view into the caller's badge record and would otherwise tie the returned text to the
    // lifetime of that record.
    return std::string(text ? *text : fallback);
}

// Scans the ten built-in records, then hands the match to name(), which builds the key and brings
// the German name along as the last resort. Example: "EN" with "century" becomes
// "badge.century.name", column 10, and gives "Century". The comparison is exact, so "CENTURY"
// matches nothing.
std::string BadgeStrings::nameById(std::string_view lang, std::string_view badgeId) {
    for (const auto& badge : kBadges)
        if (badge.id == badgeId) return name(lang, badge);
    // Reached with an unknown id, and also with an empty one, which gives an empty string. The
    // language plays no part here.
    return std::string(badgeId);
}

}  // namespace palomir::trainer::i18n
