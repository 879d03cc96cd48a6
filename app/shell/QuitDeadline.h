#pragma once

#include <chrono>

namespace brevanto::app {

// Once the student asks to quit, the process ends within a bound, whatever a
// worker still waits on (a D-Bus peer that does not answer, a keyring, a
// server). Everything already stored is in the database; a write still under
// way is rolled back by SQLite at the next start, as after a power cut.
namespace quit_deadline {

// What a quit may take from the request to the end of the process.
inline constexpr std::chrono::milliseconds kBudget{1800};

// Starts the clock at the first call; later calls keep the first deadline.
void arm(std::chrono::milliseconds budget = kBudget);
// The teardown has ended: nothing more to bound.
void disarm();
// Whether the clock runs (for tests).
bool armed();

}  // namespace quit_deadline

}  // namespace brevanto::app
