/*
 * Takes a school list from CSV text to records, to a database, to JSON and back. The JSON written
 * by csv::encode has to be readable by both decodeFlightSchoolDatabase and
 * FlightSchoolDirectory::build, so the two formats must change together.
 */
#include <gtest/gtest.h>

#include "core/data/schools/FlightSchoolDirectory.h"
#include "core/data/schools/SchoolCsv.h"

using namespace palomir::trainer::data;

TEST(Csv, QuotedFieldsAndLineEnds) {
    // The byte order mark stands in a literal of its own because a hex escape would swallow the
    // following "a". The mark and the blank line leave no trace in the records, while the comma
    // after "1" still opens an empty last field.
    auto rows = csv::parseRecords("\xEF\xBB\xBF" "a,b\r\n\"x, y\",\"say \"\"hi\"\"\nthere\"\n\n1,\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"x, y", "say \"hi\"\nthere"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1", ""}));
    EXPECT_THROW(csv::parseRecords("a,\"open"), csv::CsvError);
}

TEST(Csv, ExportBecomesReadableDirectory) {
    const std::string text =
        "name,id,country,kind,lat,lon,email,city\n"
        "Alpha,a1,DE,ATO,50.1,8.6,info@example.org,Egelsbach\n"
        "Beta,b1,DE,DTO,,,,Speyer\n"
        "Gamma,c1,AT,DTO,47.2,11.3,,Innsbruck\n";
    FlightSchoolDatabase db = csv::fromCsv(text, "2026-12-15");
    EXPECT_EQ(db.total, 3);
    // Only Alpha has an email and no row has a phone, so one school counts as having contact data.
    EXPECT_EQ(db.withContact, 1);
    EXPECT_EQ(db.countries, (std::vector<FlightSchoolCountry>{{"DE", 2}, {"AT", 1}}));
    const std::string json = csv::encode(db);
    FlightSchoolDatabase back = decodeFlightSchoolDatabase(json);
    EXPECT_EQ(back, db);
    EXPECT_EQ(FlightSchoolDirectory::build(json, "en_US")->index().size(), 3u);
    EXPECT_FALSE(back.sample);
    // A made-up set keeps its mark through the file.
    db.sample = true;
    EXPECT_TRUE(decodeFlightSchoolDatabase(csv::encode(db)).sample);
}

TEST(Csv, BadExportsAreRejected) {
    const char* bad[] = {
        "",
        "name,city\nA,B\n",                        // no id column
        "id,name,lat,lon\n1,A,50.1,\n",            // half a position
        "id,name,lat,lon\n1,A,fifty,8\n",
        "id,name,lat,lon\n1,A,95,8\n",
        "id,name\n,A\n",                           // empty id
    };
    for (const char* b : bad) EXPECT_THROW(csv::fromCsv(b, "x"), csv::CsvError) << b;
}
