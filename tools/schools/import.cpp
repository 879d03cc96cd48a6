// brevanto-schools-import: a register export (CSV) into the directory file
// the app reads. The output is decoded and indexed again with the app's own
// code before it is written, so a file this tool writes is one the app takes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/data/schools/FlightSchoolDirectory.h"
#include "core/data/schools/SchoolCsv.h"

namespace {

const char* kHelp =
    "usage: brevanto-schools-import --generated TEXT [--sample] INPUT.csv OUTPUT.json\n"
    "\n"
    "Turns a register export into the flight-school directory file. The first\n"
    "line names the columns (any order, unknown ones are ignored):\n"
    "  id             required, the school's identifier (first of an id wins in the app)\n"
    "  name           required column, the school's name\n"
    "  city           town or city\n"
    "  country        two-letter region code, upper case (DE, AT, CH ...)\n"
    "  kind           ATO or DTO (any other text is kept as it is)\n"
    "  registration   approval or declaration reference\n"
    "  website        web address as listed\n"
    "  email          mail address as listed\n"
    "  phone          telephone number as listed\n"
    "  directory_url  address of the entry in the source register\n"
    "  source         short text naming where the record comes from\n"
    "  address        postal address line\n"
    "  lat, lon       position in decimal degrees (both or neither)\n"
    "Fields follow RFC 4180 (quotes around fields holding commas, quotes or line\n"
    "breaks). TEXT is the date of the data set as the app shows it. --sample marks\n"
    "a made-up set: the app then says on screen that none of its schools exists.\n"
    "Drop the output into the app's data folder as flightschools.json\n"
    "($XDG_DATA_HOME/palomir.trainer.Brevanto/) to use it instead of the built-in one.\n";

}  // namespace

// Exit codes: 0 after success or help, 2 when the arguments do not fit, 1 when reading, converting
// or writing fails.
int main(int argc, char** argv) {
    std::string generated, in, out;
    bool sample = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (a == "--sample") {
            sample = true;
        } else if (a == "--generated" && i + 1 < argc) {
            // Steps past the value here, so the loop does not take the date text for a path.
            generated = argv[++i];
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            std::cerr << kHelp;
            return 2;
        }
    }
    // An empty TEXT counts as missing, because the check looks at the string and not at whether
    // the option was given.
    if (in.empty() || out.empty() || generated.empty()) {
        std::cerr << kHelp;
        return 2;
    }
    // Binary mode hands the bytes to the parser unchanged, with no line-end translation inside
    // quoted fields.
    std::ifstream f(in, std::ios::binary);
    if (!f) {
        std::cerr << in << ": cannot be read\n";
        return 1;
    }
    std::stringstream buf;
    buf << f.rdbuf();
    try {
        auto db = palomir::trainer::data::csv::fromCsv(buf.str(), generated);
        // Has to come before encode(), which makes the JSON from db as it stands at that moment.
        db.sample = sample;
        const std::string json = palomir::trainer::data::csv::encode(db);
        const auto check = palomir::trainer::data::FlightSchoolDirectory::build(json);
        // Compares the decoded copy with the records in memory. Nothing is on disk yet, so a
        // mismatch leaves the target as it was.
        if (check->db() != db) {
            std::cerr << "the written file would not read back the same\n";
            return 1;
        }
        // Written beside the target and renamed, so a failed run leaves the old file.
        const std::string tmp = out + ".tmp";
        {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o << json;
            // Closing flushes the buffered bytes, so a full disk may show up only here. That is
            // why the stream is tested after close() and not straight after the write.
            o.close();
            if (!o) {
                std::cerr << tmp << ": cannot be written\n";
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), out.c_str()) != 0) {
            std::cerr << out << ": cannot be replaced\n";
            return 1;
        }
        std::cout << out << ": " << db.schools.size() << " schools, " << db.countries.size() << " countries, "
                  << db.withContact << " with contact data\n";
    } catch (const std::exception& e) {
        // Whatever fromCsv(), encode() or build() throws as a std::exception ends here and is
        // reported under the input's name.
        std::cerr << in << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
