# The main screen holds the course-list web view; the submit tests start the
# local service's program.
set(AREA_QPA_PLATFORM xcb)
set(AREA_DEPENDS vantiko-devservice)
