# One test runs the fetchers against the local service.
set(AREA_DEPENDS vantiko-devservice)
