# Joins the translation files into the C++ source of the "LANGUAGES" resource.
# cmake -DOUTPUT=<file.cpp> -DINPUTS=<file;file;...> -P JoinLanguages.cmake
# Every file must be LF-only text ending with a line feed; each becomes one raw string literal.
set(delimiter "vantrel_lang")
set(body "")
foreach(input IN LISTS INPUTS)
    file(READ "${input}" text)
    string(FIND "${text}" "\r" carriage_return)
    if(NOT carriage_return EQUAL -1)
        message(FATAL_ERROR "${input}: lines must end with a line feed alone")
    endif()
    string(LENGTH "${text}" length)
    if(length EQUAL 0)
        message(FATAL_ERROR "${input}: the file is empty")
    endif()
    math(EXPR last "${length} - 1")
    string(SUBSTRING "${text}" ${last} 1 final)
    if(NOT final STREQUAL "\n")
        message(FATAL_ERROR "${input}: the last line must end with a line feed")
    endif()
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${input}: the text holds the literal's delimiter")
    endif()
    string(APPEND body "R\"${delimiter}(${text})${delimiter}\"\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from resources/lang by cmake/JoinLanguages.cmake: do not edit.\n"
    "#include \"VantrelLanguages.h\"\n\n"
    "namespace {\n\nconstexpr std::string_view kLanguages =\n${body};\n\n} // namespace\n\n"
    "std::string_view LanguagesResource() {\n    return kLanguages;\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
