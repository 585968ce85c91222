# The whole road from the course list into a lesson and out again, against the
# local service with its scripted teacher.
set(AREA_QPA_PLATFORM xcb)
set(AREA_DEPENDS vantiko-devservice)
