# Writes one program's manual page from its --help, run by the build as
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=x.y.z
#         -DSEE_ALSO=text -DOUTPUT=dir/name.1.gz -P HoldfastsManPage.cmake
# help2man turns the program's --help into the page. When the help lists subcommands (a
# "Subcommands:" section), each subcommand's own --help is added as a COMMANDS section, so the page
# carries every argument and not only the list. The page is compressed as Debian installs manuals.

foreach(var HELP2MAN GZIP PROGRAM NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "HoldfastsManPage.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}); its manual page cannot be written")
endif()

# Text read as manual page source: a backslash is an escape there, a line starting with a dot or an
# apostrophe is a request, and a plain "-" may be typeset as a hyphen, which a copied option would
# then carry; all three are quoted.
function(holdfasts_roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(include_text "")
# The subcommand names: the lines of the "Subcommands:" section that start with two spaces and a
# name (a description's continuation lines start with more spaces).
if(help MATCHES "\nSubcommands:\n(.*)")
  string(REGEX REPLACE "\n\n.*" "" listing "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*( |\n|$)" entries "${listing}")
  set(include_text "[COMMANDS]\n")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" command)
    execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE command_help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${command} --help failed (${status}); its manual page cannot be written")
    endif()
    # From its usage line on (the description is already in the list), without the footer that
    # repeats the program's own.
    string(FIND "${command_help}" "Usage:" usage_at)
    if(usage_at GREATER 0)
      string(SUBSTRING "${command_help}" ${usage_at} -1 command_help)
    endif()
    string(FIND "${command_help}" "\nRun '" footer_at)
    if(footer_at GREATER 0)
      string(SUBSTRING "${command_help}" 0 ${footer_at} command_help)
    endif()
    string(STRIP "${command_help}" command_help)
    holdfasts_roff_text("${command_help}" command_help)
    string(APPEND include_text ".SS ${command}\n.nf\n${command_help}\n.fi\n")
  endforeach()
endif()
if(DEFINED SEE_ALSO AND NOT SEE_ALSO STREQUAL "")
  holdfasts_roff_text("${SEE_ALSO}" see_also)
  string(APPEND include_text "[SEE ALSO]\n${see_also}\n")
endif()

get_filename_component(out_dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
set(include_file ${page}.include)
file(WRITE ${include_file} "${include_text}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --name=${SUMMARY} --version-string=${VERSION} --include=${include_file}
          --output=${page} ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write the manual page of ${NAME} (${status})")
endif()
# -n: no name or time stamp in the archive, so the same help gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -f ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page} (${status})")
endif()
file(REMOVE ${include_file})
