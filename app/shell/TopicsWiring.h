#pragma once

namespace brevanto::app {

// Hands the topic screens their language and motion, and the home screen its
// topic of the day, teaser row and stage pictures. Called once at start-up.
void installTopicSources();

}  // namespace brevanto::app
