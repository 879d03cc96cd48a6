// Links the whole core and nothing else; the ctest check reads its ldd.
#include "core/util/Clock.h"
int main() { return palomir::trainer::Clock::system()->now().time_since_epoch().count() > 0 ? 0 : 1; }
