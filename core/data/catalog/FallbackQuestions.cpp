/*
 * Holds a small question catalogue compiled into the program and serves it through the same seed
 * source interface as a catalogue file. The text is a complete JSON array in static storage, so
 * reading it needs no file, network or worker thread. A caller of readJson() gets its own copy in
 * a future that is already finished. A caller of readText() goes through the base class, which
 * calls readJson() and keeps that finished read alive as the owner of the text.
 */
#include "core/data/catalog/FallbackQuestions.h"

#include "core/data/catalog/QuestionSeedSource.h"

namespace palomir::trainer::data {

// The entries use camelCase members such as "correctIndex", unlike the snake_case rows of the
// backend, so QuestionRow::fromJson would refuse them for lack of "subject_id" and
// "correct_index". The index counts from zero and holds for every language of its entry, so the
// options must stand in the same order in each translation: in question 1000 index 1 is "The
// pilot-in-command" in English and "Der verantwortliche Pilot" in German. Languages may be absent,
// as in 1313, which has only EN and DE. The explanation is a single German text outside the
// translations.
const std::string_view FallbackQuestions::JSON = R"json(
[
{"id":"2651","subject":"AIRCRAFT_GENERAL_KNOWLEDGE","correctIndex":2,"translations":{
"EN":{"q":"Which instrument works with both pitot (total) pressure and static pressure?","options":["Altimeter","Vertical speed indicator","Airspeed indicator","Magnetic compass"]},
"DE":{"q":"Welches Instrument arbeitet mit Gesamtdruck (Pitot) und statischem Druck?","options":["Höhenmesser","Variometer","Fahrtmesser","Magnetkompass"]},
"FR":{"q":"Quel instrument utilise à la fois la pression totale (Pitot) et la pression statique ?","options":["Altimètre","Variomètre","Anémomètre","Compas magnétique"]},
"NL":{"q":"Welk instrument werkt met zowel de totaaldruk (pitot) als de statische druk?","options":["Hoogtemeter","Variometer","Snelheidsmeter","Magnetisch kompas"]},
"SL":{"q":"Kateri instrument deluje s celotnim (Pitotovim) in statičnim tlakom?","options":["Višinomer","Variometer","Merilnik hitrosti","Magnetni kompas"]},
"RO":{"q":"Ce instrument folosește atât presiunea totală (Pitot), cât și presiunea statică?","options":["Altimetrul","Variometrul","Vitezometrul","Busola magnetică"]}},
"licenses":["PPL_H","GPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Der Fahrtmesser zeigt den Staudruck an, also die Differenz aus Gesamtdruck und statischem Druck. Höhenmesser und Variometer brauchen nur den statischen Druck."},
{"id":"1000","subject":"AIR_LAW","correctIndex":1,"translations":{
"EN":{"q":"Who has the final authority over the operation of an aircraft in flight?","options":["The aircraft operator","The pilot-in-command","The air traffic controller","The owner of the aircraft"]},
"DE":{"q":"Wer hat während des Fluges die letzte Entscheidungsbefugnis über die Führung des Luftfahrzeugs?","options":["Der Halter des Luftfahrzeugs","Der verantwortliche Pilot","Der Fluglotse","Der Eigentümer des Luftfahrzeugs"]},
"FR":{"q":"Qui détient l'autorité finale sur la conduite d'un aéronef en vol ?","options":["L'exploitant de l'aéronef","Le commandant de bord","Le contrôleur aérien","Le propriétaire de l'aéronef"]},
"NL":{"q":"Wie heeft tijdens de vlucht het laatste woord over de besturing van een luchtvaartuig?","options":["De exploitant van het luchtvaartuig","De gezagvoerder","De luchtverkeersleider","De eigenaar van het luchtvaartuig"]},
"SL":{"q":"Kdo ima med letom končno odločitev o upravljanju zrakoplova?","options":["Operator zrakoplova","Vodja zrakoplova","Kontrolor zračnega prometa","Lastnik zrakoplova"]},
"RO":{"q":"Cine are autoritatea finală asupra operării unei aeronave în zbor?","options":["Operatorul aeronavei","Pilotul comandant","Controlorul de trafic aerian","Proprietarul aeronavei"]}},
"licenses":["PPL_A","PPL_H","SPL","BPLG","BPLH","GPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Der verantwortliche Pilot entscheidet endgültig über die Führung des Luftfahrzeugs, solange er das Kommando hat."},
{"id":"1730","subject":"COMMUNICATION","correctIndex":1,"translations":{
"EN":{"q":"Which word opens a distress message?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]},
"DE":{"q":"Mit welchem Wort beginnt eine Notmeldung?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]},
"FR":{"q":"Quel mot ouvre un message de détresse ?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]},
"NL":{"q":"Met welk woord begint een noodbericht?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]},
"SL":{"q":"S katero besedo se začne sporočilo v sili?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]},
"RO":{"q":"Cu ce cuvânt începe un mesaj de pericol?","options":["PAN PAN","MAYDAY","SECURITE","ALERT"]}},
"licenses":["PPL_A","PPL_H","SPL","BPLG","BPLH","GPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Eine Notmeldung beginnt mit MAYDAY, dreimal gesprochen. PAN PAN leitet eine Dringlichkeitsmeldung ein."},
{"id":"1445","subject":"FLIGHT_PLANNING","correctIndex":2,"translations":{
"EN":{"q":"Why are balloon flights usually planned for the early morning or the evening?","options":["The wind is strongest then","Visibility is always best then","Thermal activity is weak then","Airspace is closed at midday"]},
"DE":{"q":"Warum werden Ballonfahrten meist für den frühen Morgen oder den Abend geplant?","options":["Dann ist der Wind am stärksten","Dann ist die Sicht immer am besten","Dann ist die Thermik schwach","Mittags ist der Luftraum gesperrt"]},
"FR":{"q":"Pourquoi les vols en ballon sont-ils généralement prévus tôt le matin ou le soir ?","options":["Le vent est alors le plus fort","La visibilité est alors toujours meilleure","L'activité thermique est alors faible","L'espace aérien est fermé à midi"]},
"NL":{"q":"Waarom worden ballonvaarten meestal vroeg in de ochtend of 's avonds gepland?","options":["Dan is de wind het sterkst","Dan is het zicht altijd het best","Dan is de thermiek zwak","Het luchtruim is 's middags gesloten"]},
"SL":{"q":"Zakaj se leti z balonom običajno načrtujejo zgodaj zjutraj ali zvečer?","options":["Takrat je veter najmočnejši","Takrat je vidljivost vedno najboljša","Takrat je termična dejavnost šibka","Zračni prostor je opoldne zaprt"]},
"RO":{"q":"De ce zborurile cu balonul se planifică de obicei dimineața devreme sau seara?","options":["Atunci vântul este cel mai puternic","Atunci vizibilitatea este întotdeauna cea mai bună","Atunci activitatea termică este slabă","Spațiul aerian este închis la prânz"]}},
"licenses":["BPLG","BPLH"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Morgens und abends ist die Thermik schwach und der Wind meist ruhig; Thermik am Mittag macht eine Ballonfahrt unruhig und die Landung schwierig."},
{"id":"1004","subject":"HUMAN_PERFORMANCE","correctIndex":2,"translations":{
"EN":{"q":"Hypoxia is caused by a lack of which gas in the body's tissues?","options":["Nitrogen","Carbon dioxide","Oxygen","Carbon monoxide"]},
"DE":{"q":"Hypoxie ist ein Mangel an welchem Gas im Gewebe des Körpers?","options":["Stickstoff","Kohlendioxid","Sauerstoff","Kohlenmonoxid"]},
"FR":{"q":"L'hypoxie est due au manque de quel gaz dans les tissus du corps ?","options":["Azote","Dioxyde de carbone","Oxygène","Monoxyde de carbone"]},
"NL":{"q":"Hypoxie is een tekort aan welk gas in de weefsels van het lichaam?","options":["Stikstof","Kooldioxide","Zuurstof","Koolmonoxide"]},
"SL":{"q":"Hipoksija je pomanjkanje katerega plina v telesnih tkivih?","options":["Dušika","Ogljikovega dioksida","Kisika","Ogljikovega monoksida"]},
"RO":{"q":"Hipoxia este lipsa cărui gaz din țesuturile corpului?","options":["Azot","Dioxid de carbon","Oxigen","Monoxid de carbon"]}},
"licenses":["PPL_A","PPL_H","GPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Bei Hypoxie erhält das Gewebe zu wenig Sauerstoff, etwa durch den sinkenden Sauerstoffpartialdruck in großer Höhe."},
{"id":"1517","subject":"METEOROLOGY","correctIndex":1,"translations":{
"EN":{"q":"What is the temperature at mean sea level in the ICAO standard atmosphere?","options":["0 °C","15 °C","20 °C","25 °C"]},
"DE":{"q":"Welche Temperatur hat die ICAO-Standardatmosphäre in Meereshöhe?","options":["0 °C","15 °C","20 °C","25 °C"]},
"FR":{"q":"Quelle est la température au niveau moyen de la mer dans l'atmosphère standard OACI ?","options":["0 °C","15 °C","20 °C","25 °C"]},
"NL":{"q":"Wat is de temperatuur op gemiddeld zeeniveau in de ICAO-standaardatmosfeer?","options":["0 °C","15 °C","20 °C","25 °C"]},
"SL":{"q":"Kolikšna je temperatura na srednji morski gladini v standardni atmosferi ICAO?","options":["0 °C","15 °C","20 °C","25 °C"]},
"RO":{"q":"Care este temperatura la nivelul mediu al mării în atmosfera standard ICAO?","options":["0 °C","15 °C","20 °C","25 °C"]}},
"licenses":["SPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Die Standardatmosphäre beginnt in Meereshöhe mit 15 °C und 1013,25 hPa; die Temperatur nimmt bis 11 km um 2 °C je 1000 ft ab."},
{"id":"3123","subject":"NAVIGATION","correctIndex":1,"translations":{
"EN":{"q":"How many nautical miles correspond to one degree of latitude?","options":["1 NM","60 NM","100 NM","360 NM"]},
"DE":{"q":"Wie vielen Seemeilen entspricht ein Breitengrad?","options":["1 NM","60 NM","100 NM","360 NM"]},
"FR":{"q":"À combien de milles nautiques correspond un degré de latitude ?","options":["1 NM","60 NM","100 NM","360 NM"]},
"NL":{"q":"Met hoeveel zeemijlen komt één breedtegraad overeen?","options":["1 NM","60 NM","100 NM","360 NM"]},
"SL":{"q":"Koliko navtičnih milj ustreza eni stopinji zemljepisne širine?","options":["1 NM","60 NM","100 NM","360 NM"]},
"RO":{"q":"Câte mile marine corespund unui grad de latitudine?","options":["1 NM","60 NM","100 NM","360 NM"]}},
"licenses":["PPL_A","PPL_H","SPL","BPLG","BPLH"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Eine Bogenminute auf einem Großkreis ist eine Seemeile; ein Grad hat 60 Minuten, also 60 NM."},
{"id":"1328","subject":"OPERATIONAL_PROCEDURES","correctIndex":0,"translations":{
"EN":{"q":"Which landing site should a balloon pilot prefer?","options":["A large open field without obstacles in the direction of drift","A pasture with grazing animals","A field right next to power lines","A small clearing in a forest"]},
"DE":{"q":"Welchen Landeplatz sollte ein Ballonfahrer bevorzugen?","options":["Ein großes freies Feld ohne Hindernisse in Fahrtrichtung","Eine Weide mit Tieren","Ein Feld direkt neben Hochspannungsleitungen","Eine kleine Lichtung im Wald"]},
"FR":{"q":"Quel terrain d'atterrissage un pilote de ballon doit-il préférer ?","options":["Un grand champ dégagé sans obstacles dans le sens de la dérive","Un pré avec des animaux","Un champ juste à côté de lignes électriques","Une petite clairière en forêt"]},
"NL":{"q":"Welk landingsterrein verdient de voorkeur van een ballonvaarder?","options":["Een groot open veld zonder obstakels in de vaarrichting","Een weiland met grazende dieren","Een veld vlak naast hoogspanningsleidingen","Een kleine open plek in een bos"]},
"SL":{"q":"Kateri pristajalni prostor naj izbere pilot balona?","options":["Veliko odprto polje brez ovir v smeri letenja","Pašnik z živalmi","Polje tik ob daljnovodu","Majhno jaso v gozdu"]},
"RO":{"q":"Ce loc de aterizare ar trebui să prefere un pilot de balon?","options":["Un câmp mare și deschis, fără obstacole pe direcția de deplasare","O pășune cu animale","Un câmp chiar lângă liniile de înaltă tensiune","O poiană mică într-o pădure"]}},
"licenses":["BPLG"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Ein großes freies Feld lässt Raum für die Schleiffahrt nach dem Aufsetzen; Tiere, Leitungen und Wald sind Gefahren bei der Landung."},
{"id":"1313","subject":"PRINCIPLES_OF_FLIGHT","correctIndex":2,"translations":{
"EN":{"q":"What happens when the angle of attack of a rotor blade exceeds the critical angle?","options":["Lift keeps rising","Drag falls sharply","The flow separates and the blade stalls","The blade speeds up"]},
"DE":{"q":"Was geschieht, wenn der Anstellwinkel eines Rotorblatts den kritischen Winkel überschreitet?","options":["Der Auftrieb steigt weiter","Der Widerstand sinkt stark","Die Strömung reißt ab","Das Blatt wird schneller"]}},
"licenses":["PPL_H","GPL"],"imageRef":null,"difficulty":1,"isFree":true,
"explanation":"Jenseits des kritischen Anstellwinkels reißt die Strömung an der Oberseite ab: Der Auftrieb bricht ein und der Widerstand steigt."}
]
)json";

// The future is finished before it is returned, so a callback or a wait on it does not depend on a
// worker. The string is a fresh copy for each call, and a caller may change or move it without
// touching the static text. This class leaves readText() to the base class, so the view handed out
// there points into such a copy, not into the static text, and is valid only while its owner is
// held.
async::Future<std::string> FallbackQuestionSeedSource::readJson() {
    // The string has to be constructed explicitly, because a string_view does not convert to
    // std::string by itself. The copy takes the text whole, including the line breaks just inside
    // the raw literal's delimiters, which JSON allows as white space around the array.
    return async::readyFuture(std::string(FallbackQuestions::JSON));
}

}  // namespace palomir::trainer::data
