# The course-list page of the local service in the web view, under Xvfb.
set(AREA_QPA_PLATFORM xcb)
set(AREA_DEPENDS vantiko-devservice)
