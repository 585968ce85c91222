# The main screen holds the course-list web view; one test runs against the
# local service.
set(AREA_QPA_PLATFORM xcb)
set(AREA_DEPENDS vantiko-devservice)
