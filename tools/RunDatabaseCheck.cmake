# A database made from a structure description, then method runs against it that must find what
# the runs before them saved. Every run's standard output must equal its expected text.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${ZQLANG} --resources ${RESOURCES} makedb ${DATA}/people.xml ${WORK}
                RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "makedb failed: ${made_err}")
endif()
set(db --structure ${WORK}/People.zqs --data ${WORK}/People.zqd)

function(zq_run method expected)
  execute_process(COMMAND ${ZQLANG} --resources ${RESOURCES} run ${db} ${DATA}/${method}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${method}: exit ${code}, output '${out}', expected '${expected}', errors '${err}'")
  endif()
endfunction()

zq_run(people-create.zq "")
zq_run(people-list.zq "Ann 41\nBob 29\n")
zq_run(people-rollback.zq "42\n")
zq_run(people-count.zq "2 1\n")
zq_run(people-list.zq "Ann 41\nBob 29\n")
# Moves through the selection, the record stack, nested transactions and a deletion.
zq_run(people-moves.zq "Bob\nAnn\nAnn\n2\nFalse\nAnn\n[]\n")

set(line "[People]Name:=Uppercase([People]Name)")
execute_process(COMMAND ${ZQLANG} --resources ${RESOURCES} detok --structure ${WORK}/People.zqs ${line}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out STREQUAL "${line}\n")
  message(FATAL_ERROR "detok: exit ${code}, output '${out}', errors '${err}'")
endif()
