# The sign-in tests start the local service's program.
set(AREA_DEPENDS vantiko-devservice)
