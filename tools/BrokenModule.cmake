# Runs a copy of tovik-render beside which lies a broken module under the text back end's file
# name (an empty file), which it then takes for its own. An icon without text never loads the module
# and is drawn as usual; a page with text says that the module cannot be loaded, ends with 1 and
# still writes its picture.
#   cmake -DRENDER=tovik-render -DMODULE=file-name -DWORK=folder -P BrokenModule.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${RENDER} DESTINATION ${WORK})
get_filename_component(program ${RENDER} NAME)
set(program ${WORK}/${program})
file(WRITE ${WORK}/${MODULE} "")
file(WRITE ${WORK}/icon.svg "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                            "<rect x='2' y='2' width='12' height='12' fill='#3465a4'/></svg>\n")
file(WRITE ${WORK}/page.html "<p>Some text</p>\n")

execute_process(COMMAND ${program} ${WORK}/icon.svg ${WORK}/icon.png RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT EXISTS ${WORK}/icon.png)
    message(FATAL_ERROR "the icon: exit ${result}, standard error: ${errors}")
endif()

execute_process(COMMAND ${program} ${WORK}/page.html ${WORK}/page.png RESULT_VARIABLE result ERROR_VARIABLE errors)
string(REPLACE "." "\\." module ${MODULE})
if(NOT result EQUAL 1 OR NOT errors MATCHES "^tovik-render: cannot load the module [^\n]*/${module}: [^\n]+\n$"
   OR NOT EXISTS ${WORK}/page.png)
    message(FATAL_ERROR "the page: exit ${result}, standard error: ${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
