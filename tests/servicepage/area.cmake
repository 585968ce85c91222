# Loads the local service's course-list page in the web engine, under Xvfb.
set(AREA_QPA_PLATFORM xcb)
set(AREA_EXTRA_LIBS Qt6::WebEngineWidgets)
set(AREA_DEPENDS vantiko-devservice)
