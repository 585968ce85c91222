# Integration tests start the local service's program.
set(AREA_DEPENDS vantiko-devservice)
set(AREA_EXTRA_LIBS vantiko_devservice_port)
