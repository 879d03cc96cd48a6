// Stored licence lists read the same way by the repository's split and by the
// light reader's element test, whatever whitespace the stored text carries.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/data/QuestionRepository.h"
#include "core/usecase/QuestionKeyReader.h"

namespace palomir::trainer::usecasetest {
namespace {

TEST(LicenseList, SplitAndElementTestAgreeOnEveryStoredForm) {
    struct Case {
        const char* stored;
        std::vector<std::string> elements;
    };
    const std::vector<Case> cases = {
        {"PPL_A,SPL", {"PPL_A", "SPL"}},
        {" PPL_A , BZF_I ", {"PPL_A", "BZF_I"}},
        {"\tSPL\n,\r\fAZF\v", {"SPL", "AZF"}},
        {"PPL_A,, ,", {"PPL_A"}},
        {"", {}},
        {" \t ", {}},
        {"PPL A", {"PPL A"}},  // inner blanks belong to the element
    };
    const std::vector<std::string> probes = {"PPL_A", "SPL", "BZF_I", "AZF", "PPL", "PPL A", ""};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("stored=\"") + c.stored + "\"");
        EXPECT_EQ(data::QuestionRepository::splitLicenses(c.stored), c.elements);
        for (const auto& p : probes) {
            const bool listed = std::find(c.elements.begin(), c.elements.end(), p) != c.elements.end();
            EXPECT_EQ(usecase::licenseListContains(c.stored, p), listed) << p;
        }
    }
}

}  // namespace
}  // namespace palomir::trainer::usecasetest
