# The classroom against the local service's signaling and scripted teacher.
set(AREA_DEPENDS vantiko-devservice)
