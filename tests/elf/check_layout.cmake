# Checks the program headers of a shipped binary: a static executable that
# needs no program interpreter and no shared library, whose LOAD segments
# all carry the given alignment, in which no C++ runtime was linked, whose
# own code checks stack canaries (the link map's cross references name a
# file other than musl's as a caller of the check), and whose version note
# reads "rmdx VERSION DATE" from a section that no segment loads. The
# default layout is a fixed-address executable without a dynamic section;
# with -DSTATIC_PIE=ON it is a position-independent one whose dynamic
# section asks for immediate binding and whose relocated data RELRO makes
# read-only.
#
#   cmake -DREADELF=... -DNM=... -DBINARY=... -DUNSTRIPPED=... -DMAP=...
#         -DALIGN=0x10000 -DVERSION=VERSION -DDATE=YYYY-MM-DD [-DSTATIC_PIE=ON]
#         -P check_layout.cmake

foreach(required READELF NM BINARY UNSTRIPPED MAP ALIGN VERSION DATE)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_layout.cmake needs -D${required}=...")
    endif()
endforeach()
# readelf's and nm's words are read: they are asked for untranslated.
set(ENV{LC_ALL} C)

execute_process(COMMAND "${READELF}" -lW "${BINARY}"
    OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -lW ${BINARY} failed:\n${headers}")
endif()
message("${headers}")

set(faults "")
if(STATIC_PIE)
    set(type DYN)
    set(absent INTERP TLS)
    set(present DYNAMIC GNU_RELRO)
else()
    set(type EXEC)
    set(absent INTERP DYNAMIC TLS GNU_RELRO)
    set(present "")
endif()
if(NOT headers MATCHES "Elf file type is ${type} ")
    string(APPEND faults "not of ELF type ${type}\n")
endif()
foreach(segment IN LISTS absent)
    if(headers MATCHES "\n +${segment} ")
        string(APPEND faults "has a ${segment} segment\n")
    endif()
endforeach()
foreach(segment IN LISTS present)
    if(NOT headers MATCHES "\n +${segment} ")
        string(APPEND faults "has no ${segment} segment\n")
    endif()
endforeach()
if(STATIC_PIE)
    execute_process(COMMAND "${READELF}" -dW "${BINARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    message("${dynamic}")
    if(NOT status EQUAL 0)
        string(APPEND faults "readelf -d failed\n")
    endif()
    if(NOT dynamic MATCHES "\\(FLAGS\\) +[A-Z_ ]*BIND_NOW" OR NOT dynamic MATCHES "\\(FLAGS_1\\) +Flags: [A-Z ]*NOW")
        string(APPEND faults "the dynamic section asks for no immediate binding (BIND_NOW, NOW)\n")
    endif()
    if(dynamic MATCHES "\\((NEEDED|INTERP)\\)")
        string(APPEND faults "the dynamic section names a shared library\n")
    endif()
endif()

# readelf -lW: Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align
string(REGEX MATCHALL "\n +LOAD [^\n]*" loads "${headers}")
list(LENGTH loads load_count)
if(load_count EQUAL 0)
    string(APPEND faults "has no LOAD segment\n")
endif()
foreach(load IN LISTS loads)
    if(NOT load MATCHES " ${ALIGN}$")
        string(APPEND faults "LOAD segment not aligned to ${ALIGN}:${load}\n")
    endif()
endforeach()

execute_process(COMMAND "${READELF}" -SW "${BINARY}" OUTPUT_VARIABLE sections)
set(absent_sections .interp .gcc_except_table)
if(NOT STATIC_PIE)
    list(APPEND absent_sections .dynamic)
endif()
foreach(section IN LISTS absent_sections)
    if(sections MATCHES " \\${section} ")
        string(APPEND faults "has a ${section} section\n")
    endif()
endforeach()

# The version note: present after stripping, exactly the one text, and
# not allocated, so that no run maps or reads it.
# readelf -SW: [Nr] Name Type Address Off Size ES Flg Lk Inf Al
if(sections MATCHES "\\.note\\.rmdx +NOTE +([0-9a-f]+) [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ +([A-Z]*) +[0-9]+ +[0-9]+ +[0-9]+\n")
    set(note_address "${CMAKE_MATCH_1}")
    set(note_flags "${CMAKE_MATCH_2}")
    if(NOT note_address MATCHES "^0+$" OR note_flags MATCHES "A")
        string(APPEND faults "the version note is allocated (address ${note_address}, flags ${note_flags})\n")
    endif()
else()
    string(APPEND faults "has no .note.rmdx section of type NOTE\n")
endif()
execute_process(COMMAND "${READELF}" -nW "${BINARY}" OUTPUT_VARIABLE notes RESULT_VARIABLE status)
string(HEX "rmdx ${VERSION} ${DATE}" expected_text)
if(NOT status EQUAL 0)
    string(APPEND faults "readelf -n failed\n")
elseif(NOT notes MATCHES "\n +rmdx +0x[0-9a-f]+[ \t]+NT_VERSION \\(version\\)[\t\n ]+description data:([0-9a-f ]*)\n")
    string(APPEND faults "no version note of owner rmdx:\n${notes}\n")
else()
    string(REPLACE " " "" text "${CMAKE_MATCH_1}")
    if(NOT text STREQUAL "${expected_text}00")
        string(APPEND faults "the version note holds ${text}, not \"rmdx ${VERSION} ${DATE}\" (${expected_text}00)\n")
    endif()
endif()

# Exception handling, RTTI and the standard library of C++ would show by
# these symbols; musl's own __cxa_atexit is not one of them.
execute_process(COMMAND "${NM}" "${UNSTRIPPED}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm ${UNSTRIPPED} failed")
endif()
string(REGEX MATCHALL
    " (_ZSt|_ZNSt|_ZNKSt|_ZTI|_ZTS|__gxx_personality|_Unwind_|__cxa_throw|__cxa_begin_catch|__cxa_guard|__cxa_pure_virtual)[^\n]*"
    runtime "${symbols}")
if(runtime)
    string(REPLACE ";" "\n" runtime "${runtime}")
    string(APPEND faults "C++ runtime symbols linked in:\n${runtime}\n")
endif()

# The cross references at the map's end: a symbol in the first column
# with the file defining it, then each file referring to it on a line of
# its own. Every caller that is not a member of an archive is rmdx's own
# code; 32-bit x86's position-independent code calls the local alias.
file(STRINGS "${MAP}" map_lines)
set(symbol "")
set(own_callers "")
foreach(line IN LISTS map_lines)
    if(line MATCHES "^([^ ]+) +[^ ]")
        set(symbol "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ +([^ ]+)$")
        set(caller "${CMAKE_MATCH_1}")
        if(symbol MATCHES "^__stack_chk_fail(_local)?$" AND NOT caller MATCHES "\\.a\\([^()]+\\)$")
            list(APPEND own_callers "${caller}")
        endif()
    elseif(NOT line MATCHES "^ ")
        set(symbol "")
    endif()
endforeach()
if(NOT map_lines MATCHES "Cross Reference Table")
    string(APPEND faults "${MAP} has no cross reference table\n")
elseif(NOT own_callers)
    string(APPEND faults "no code of rmdx's own checks a stack canary (no caller of __stack_chk_fail in ${MAP} but musl's)\n")
endif()

if(faults)
    message(FATAL_ERROR "${BINARY}:\n${faults}")
endif()
