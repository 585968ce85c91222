# Integration test that starts the local service and shows a real window (Xvfb).
set(AREA_DEPENDS vantiko-devservice)
set(AREA_QPA_PLATFORM xcb)
