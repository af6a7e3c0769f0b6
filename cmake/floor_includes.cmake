# Run by the build for each floor (quill_floor in CMakeLists.txt), whenever one of its product
# files changes: an include climbs out of no folder (".."), so that the floor's include root
# decides every include and a forbidden floor or the test harness stays out of reach; and a
# forward declaration names only a type of a folder the floor sees, so that no floor names a
# type of a floor above it without including it.
#
#   cmake -DFILES=<file>|<file>... -DSEES=<folder>|<folder>... -DSTAMP=<file> -P floor_includes.cmake
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" sees "${SEES}")
set(seen_files)
foreach(folder IN LISTS sees)
  file(GLOB folder_files "${folder}/*.h" "${folder}/*.cpp")
  list(APPEND seen_files ${folder_files})
endforeach()
foreach(file IN LISTS files)
  file(STRINGS "${file}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  if(climbing)
    message(FATAL_ERROR "${file}: ${climbing}: the path climbs out of its folder, past the "
                        "floor's include root")
  endif()
  file(STRINGS "${file}" declarations REGEX "^(struct|class) [A-Za-z_0-9]+;")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^(struct|class) ([A-Za-z_0-9]+);.*" "\\2" type "${declaration}")
    set(defined FALSE)
    foreach(seen IN LISTS seen_files)
      file(STRINGS "${seen}" definition
           REGEX "^(struct|class) ${type}( final)?( : [^;]*)? {")
      if(definition)
        set(defined TRUE)
        break()
      endif()
    endforeach()
    if(NOT defined)
      message(FATAL_ERROR "${file}: ${declaration}: ${type} is no type of the floor or of a "
                          "floor it uses")
    endif()
  endforeach()
endforeach()
file(TOUCH "${STAMP}")
