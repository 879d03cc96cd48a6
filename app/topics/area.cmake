# The maker's web site behind the topic articles (hero pictures, web links);
# empty until the product has one (BREVANTO_TOPICS_SITE in the environment
# names one at run time). With none, articles show no web link.
set(BREVANTO_TOPICS_SITE "" CACHE STRING "Base address of the topic pages and hero pictures")
if(NOT TARGET app-topics-site)
  add_library(app-topics-site INTERFACE)
  target_compile_definitions(app-topics-site INTERFACE BREVANTO_TOPICS_SITE="${BREVANTO_TOPICS_SITE}")
endif()
list(APPEND AREA_LINK_LIBRARIES app-topics-site)

# The tool that renders the topic pictures (tools/render-topic-art); built on request only.
if(NOT TARGET brevanto-topic-art)
  add_executable(brevanto-topic-art EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/topic-art/TopicArt.cpp)
  target_link_libraries(brevanto-topic-art PRIVATE app-scenes)
endif()
