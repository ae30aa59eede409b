# Fails when an export of mirelund.def is defined without the export frame
# (its body does not go through RunExport or GuardedExport), when it is
# defined other than exactly once, or when the list of exports still
# waiting for the frame names one that has it already (the list only
# shrinks).
#   cmake -DSOURCE_DIR=<mirelund sources> -DPENDING=<list file> -P export_frame_check.cmake
cmake_minimum_required(VERSION 3.16)

file(STRINGS ${SOURCE_DIR}/mirelund.def def_lines REGEX "^[A-Za-z_][A-Za-z0-9_]* @[0-9]+")
set(exports "")
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" name "${line}")
  list(APPEND exports ${name})
  set(count_${name} 0)
endforeach()

set(pending "")
if(EXISTS ${PENDING})
  file(STRINGS ${PENDING} pending REGEX "^[A-Za-z_]")
endif()

# Every definition "WINAPI Name(" of an export, with its body: from the
# name to the first closing brace at the start of a line.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
  file(READ ${source} text)
  string(REGEX MATCHALL "WINAPI[ \t\n]+[A-Za-z_][A-Za-z0-9_]*\\(" heads "${text}")
  foreach(head IN LISTS heads)
    string(REGEX REPLACE "^WINAPI[ \t\n]+([A-Za-z0-9_]+)\\($" "\\1" name "${head}")
    if(NOT DEFINED count_${name})
      continue()
    endif()
    math(EXPR count_${name} "${count_${name}} + 1")
    string(FIND "${text}" "${head}" start)
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" "\n" eol)
    string(SUBSTRING "${rest}" 0 ${eol} body)
    if(NOT body MATCHES "{.*}[ \t]*$")  # a body of one line ends there
      string(FIND "${rest}" "\n}" stop)
      string(SUBSTRING "${rest}" 0 ${stop} body)
    endif()
    if(body MATCHES "[^A-Za-z0-9_](RunExport|GuardedExport)\\(")
      set(framed_${name} TRUE)
    endif()
    file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
    set(where_${name} ${where})
  endforeach()
endforeach()

set(failures 0)
foreach(name IN LISTS exports)
  list(FIND pending ${name} waiting)
  if(NOT count_${name} EQUAL 1)
    message(SEND_ERROR "${name}: defined ${count_${name}} times (want once)")
  elseif(framed_${name} AND waiting GREATER -1)
    message(SEND_ERROR "${name} (${where_${name}}) has the frame: take it off the pending list")
  elseif(NOT framed_${name} AND waiting EQUAL -1)
    message(SEND_ERROR "${name} (${where_${name}}) is defined without the export frame")
  endif()
endforeach()
foreach(name IN LISTS pending)
  list(FIND exports ${name} known)
  if(known EQUAL -1)
    message(SEND_ERROR "${name} is on the pending list but not an export")
  endif()
endforeach()
list(LENGTH exports total)
list(LENGTH pending waiting)
message(STATUS "${total} exports, ${waiting} still waiting for the frame")
