# cmake -DMSGMERGE=... -DPOT=... -DDIR=... -P merge.cmake: merges every DIR/*.po with the template.
file(GLOB catalogs ${DIR}/*.po)
foreach(po ${catalogs})
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-wrap ${po} ${POT}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgmerge failed on ${po}")
  endif()
endforeach()
