# The web-page controllers on the local service's course-list page, under Xvfb.
set(AREA_QPA_PLATFORM xcb)
set(AREA_EXTRA_LIBS Qt6::WebEngineWidgets)
set(AREA_DEPENDS vantiko-devservice)
