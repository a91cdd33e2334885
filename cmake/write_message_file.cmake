# Writes the message-compiler source of the library's event messages from
# the table in src/frame/message_table.cc, which stays their only source:
#   cmake -DTABLE=message_table.cc -DOUTPUT=messages.mc -P write_message_file.cmake
# The table lists the texts of consecutive ids from kFirstId on, one quoted
# text a line.
file(STRINGS ${TABLE} lines)
set(first_id "")
set(in_table FALSE)
set(content "MessageIdTypedef=DWORD\nLanguageNames=(English=0x409:MSG00409)\n")
foreach(line IN LISTS lines)
  if(line MATCHES "kFirstId = ([0-9]+);")
    set(first_id ${CMAKE_MATCH_1})
  elseif(line MATCHES "kMessages\\[\\] = {")
    set(in_table TRUE)
    set(id ${first_id})
  elseif(in_table AND line MATCHES "^};")
    set(in_table FALSE)
  elseif(in_table AND line MATCHES "^ *\"(.*)\",$")
    string(APPEND content "\nMessageId=${id}\nLanguage=English\n${CMAKE_MATCH_1}\n.\n")
    math(EXPR id "${id} + 1")
  endif()
endforeach()
if(first_id STREQUAL "" OR NOT DEFINED id)
  message(FATAL_ERROR "no message table found in ${TABLE}")
endif()
file(WRITE ${OUTPUT} "${content}")
