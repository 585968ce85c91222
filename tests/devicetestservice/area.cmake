# Integration tests start the local service's program.
set(AREA_DEPENDS vantiko-devservice)
