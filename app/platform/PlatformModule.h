#pragma once
// Libraries the first screen does not need (the calendar server's, the
// Secret Service's, Qt Network's, Qt Positioning's) live in modules of their
// own, loaded on first use, so the program starts without mapping them.
#include <string>

namespace brevanto::app {

// The symbol `symbol` of the module `name` ("eds" for libbrevanto-eds.so),
// loaded once; null when the module or the symbol is missing (`why` says
// which). Searched beside the program, in the installed library folder, then
// in the build tree.
void* platformModuleSymbol(const char* name, const char* symbol, std::string* why = nullptr);

}  // namespace brevanto::app
