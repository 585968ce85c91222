set(AREA_DEPENDS vantiko-devservice)
