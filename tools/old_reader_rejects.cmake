# The old-reader check of make_sphere must accept the shipped sphere.dat and
# reject the same map with line-feed ends or with the header on a line of
# its own (both move the second read off value 20,100).
execute_process(COMMAND ${CHECKER} --check ${SPHERE} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the shipped ${SPHERE} fails the old-reader check")
endif()
file(READ ${SPHERE} map)
string(REPLACE "\r\n" "\n" lf "${map}")
string(REGEX REPLACE "^0 201 0 201 " "0 201 0 201\r\n" header "${map}")
foreach(variant lf header)
  file(WRITE ${WORKDIR}/sphere_${variant}.dat "${${variant}}")
  execute_process(COMMAND ${CHECKER} --check ${WORKDIR}/sphere_${variant}.dat
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the old-reader check passes a map with ${variant} changed")
  endif()
endforeach()
