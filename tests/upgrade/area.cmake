# The upgrade check runs once against the local service.
set(AREA_DEPENDS vantiko-devservice)
