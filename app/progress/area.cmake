# The progress screens mirror the game state with the home screen's observer
# and take their subject order from the home screen's list.
list(APPEND AREA_LINK_LIBRARIES app-home)
