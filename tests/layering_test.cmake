# Fails when a layer includes a layer above it: platform/ includes nothing of framework/, games/, demos/ or
# app/; framework/ nothing of games/, demos/ or app/; games/ and demos/ nothing of app/.
# Usage: cmake -DROOT=<source folder> -P layering_test.cmake
set(rules
  "platform|framework/|games/|demos/|app/"
  "framework|games/|demos/|app/"
  "games|demos/|app/"
  "demos|app/")
set(bad "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts layer)
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      foreach(above ${parts})
        if(line MATCHES "include[ \t]*[\"<]${above}")
          file(RELATIVE_PATH rel ${ROOT} ${f})
          string(STRIP "${line}" line)
          list(APPEND bad "${rel}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "includes of a layer above:\n  ${text}")
endif()
