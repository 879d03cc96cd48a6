#pragma once
// Turns a catalogue in the app's seed format (questions.json) into a psql
// script that upserts it into public.questions in one transaction.
#include <stdexcept>
#include <string>

namespace brevanto::backend {

struct CatalogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole document is checked first: any bad question throws CatalogError
// naming it, and no script is made. The first question of an id wins.
std::string catalogScript(const std::string& seedJson);

}  // namespace brevanto::backend
