#pragma once
#include <string>

#include "core/data/catalog/QuestionSeedSource.h"
#include "core/util/async/Future.h"

namespace brevanto::app {

// The text of the seed question catalogue among the resources. Never fails:
// a missing, unreadable or non-UTF-8 file gives the built-in sample catalogue.
class BundleSeedSource : public palomir::trainer::data::QuestionSeedSource {
public:
    BundleSeedSource(std::string resourceName, std::string resourceExtension);
    // Reads from `resourceDir` instead of the application's resources.
    BundleSeedSource(std::string resourceName, std::string resourceExtension, std::string resourceDir);

    // Reads on a core worker, off the caller's thread.
    palomir::trainer::async::Future<std::string> readJson() override;
    // The file mapped, with the same checks and the same fallback.
    palomir::trainer::async::Future<palomir::trainer::data::SeedText> readText() override;

    const std::string& resourceName() const { return resourceName_; }
    const std::string& resourceExtension() const { return resourceExtension_; }

    // Synchronous body of readJson.
    std::string readNow() const;
    palomir::trainer::data::SeedText mapNow() const;

private:
    std::string path() const { return resourceDir_ + "/" + resourceName_ + "." + resourceExtension_; }
    static void logFallback();

    std::string resourceName_;
    std::string resourceExtension_;
    std::string resourceDir_;
};

}  // namespace brevanto::app
