# The sign-in-elsewhere test starts the local service's program.
set(AREA_DEPENDS vantiko-devservice)
