# The e-mail domain of server-made guest accounts is a deployment setting.
set(BREVANTO_ANON_EMAIL_DOMAIN "anon.brevanto.app" CACHE STRING
    "Domain on which the backend creates the e-mail addresses of guest accounts")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/domain/AnonEmailDomain.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/domain/AnonEmailDomain.cpp @ONLY)
list(APPEND AREA_GENERATED_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/generated/domain/AnonEmailDomain.cpp)
