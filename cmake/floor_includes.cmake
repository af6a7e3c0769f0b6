# Run by the build for each floor (quill_floor in CMakeLists.txt), whenever one of its product
# files changes: an include climbs out of no folder (".."), so that the floor's include root
# decides every include and a forbidden floor or the test harness stays out of reach.
#
#   cmake -DFILES=<file>|<file>... -DSTAMP=<file> -P floor_includes.cmake
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  file(STRINGS "${file}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  if(climbing)
    message(FATAL_ERROR "${file}: ${climbing}: the path climbs out of its folder, past the "
                        "floor's include root")
  endif()
endforeach()
file(TOUCH "${STAMP}")
