# FontMatch.cpp answers one of fontconfig's calls itself and makes others.
find_package(Fontconfig REQUIRED)
list(APPEND AREA_LINK_LIBRARIES Fontconfig::Fontconfig ${CMAKE_DL_LIBS})
