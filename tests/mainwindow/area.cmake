# The main screen holds the course-list web view.
set(AREA_QPA_PLATFORM xcb)
