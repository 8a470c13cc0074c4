# The installed layout (`cmake --install`), the manual pages and the Debian package (CPack).
# Included by the top-level CMakeLists.txt once the programs' targets exist; docs/install.md
# describes the result.
#
#   <prefix>/bin/holdfasts -> ../lib/holdfasts/holdfasts   (a relative symbolic link)
#   <prefix>/bin/holdfasts-content, <prefix>/bin/holdfasts-server
#   <prefix>/lib/holdfasts/          the runner and what it finds beside itself: resources/,
#                                    PackagedData/, holdfasts-bridge.jar, libholdfasts-webview.so,
#                                    libholdfasts-qr.so
#   <prefix>/share/man/man1/         the three manual pages
#   <prefix>/share/doc/holdfasts/    README.md and docs/
#
# The runner finds its folder through /proc/self/exe, which names the executable with every
# symbolic link resolved, so started as bin/holdfasts it still looks in lib/holdfasts/.

include(GNUInstallDirs)

# The runner's folder. Not the multiarch CMAKE_INSTALL_LIBDIR: nothing in it is a library others link,
# and the path must be the same for every architecture the link in bin/ points across.
set(HOLDFASTS_INSTALL_APPDIR lib/holdfasts)

# ---------------------------------------------------------------- manual pages

find_program(HOLDFASTS_HELP2MAN help2man)
find_program(HOLDFASTS_GZIP gzip)
if(NOT HOLDFASTS_HELP2MAN OR NOT HOLDFASTS_GZIP)
  message(FATAL_ERROR "help2man and gzip are needed to write the manual pages; "
                      "run `make deps` or apt-get install help2man gzip")
endif()

set(HOLDFASTS_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(HOLDFASTS_MAN_PAGES "")
# (No semicolon in it: the text is one argument of a command line.)
set(HOLDFASTS_SEE_ALSO "holdfasts(1), holdfasts-content(1), holdfasts-server(1). The documents are in share/doc/holdfasts under the installation prefix, /usr/share/doc/holdfasts with the Debian package.")

# holdfasts_man_page(TARGET SUMMARY): writes TARGET.1.gz from the built program's --help whenever
# the program changes.
function(holdfasts_man_page target summary)
  set(page ${HOLDFASTS_MAN_DIR}/${target}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HOLDFASTS_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HOLDFASTS_HELP2MAN} -DGZIP=${HOLDFASTS_GZIP}
            -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target} -DSUMMARY=${summary}
            -DVERSION=${PROJECT_VERSION} -DSEE_ALSO=${HOLDFASTS_SEE_ALSO} -DOUTPUT=${page}
            -P ${CMAKE_SOURCE_DIR}/cmake/HoldfastsManPage.cmake
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/HoldfastsManPage.cmake
    COMMENT "Writing the manual page of ${target} from its --help"
    VERBATIM)
  set(HOLDFASTS_MAN_PAGES ${HOLDFASTS_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()

holdfasts_man_page(holdfasts "the game host: start-up, hot update and the game's Lua scripts")
holdfasts_man_page(holdfasts-content "build, publish and inspect the game's content bundles")
holdfasts_man_page(holdfasts-server "the update server: version endpoint and CDN tree over HTTP")
add_custom_target(holdfasts_man_pages ALL DEPENDS ${HOLDFASTS_MAN_PAGES})

# ---------------------------------------------------------------- the installed layout

install(TARGETS holdfasts RUNTIME DESTINATION ${HOLDFASTS_INSTALL_APPDIR})
# What the build put beside the runner (app/CMakeLists.txt and desktop_sdks/CMakeLists.txt make them).
install(DIRECTORY $<TARGET_FILE_DIR:holdfasts>/resources $<TARGET_FILE_DIR:holdfasts>/PackagedData
        DESTINATION ${HOLDFASTS_INSTALL_APPDIR})
install(FILES ${HOLDFASTS_BRIDGE_JAR} DESTINATION ${HOLDFASTS_INSTALL_APPDIR})
# The web view's browser engine, opened beside the runner on the first web view (engine/webview).
install(TARGETS holdfasts_webview_module LIBRARY DESTINATION ${HOLDFASTS_INSTALL_APPDIR})
install(TARGETS holdfasts_qr_module LIBRARY DESTINATION ${HOLDFASTS_INSTALL_APPDIR})

# The runner on the PATH: a relative link, so the tree works under any prefix and DESTDIR.
file(RELATIVE_PATH HOLDFASTS_RUNNER_LINK /${CMAKE_INSTALL_BINDIR} /${HOLDFASTS_INSTALL_APPDIR}/holdfasts)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ${HOLDFASTS_RUNNER_LINK} ${CMAKE_BINARY_DIR}/packaging/holdfasts SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/holdfasts DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS holdfasts-content holdfasts-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HOLDFASTS_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---------------------------------------------------------------- the Debian package

# The package that provides the Java VM library the bridge opens (its path is built into the
# runner): the owner of the first symbolic link on that path, which decides where it leads (the
# /usr/lib/jvm/default-java link of default-jre-headless), else of the file itself.
function(holdfasts_jvm_package out)
  set(${out} default-jre-headless PARENT_SCOPE)
  find_program(dpkg_query dpkg-query)
  if(NOT dpkg_query OR NOT JAVA_JVM_LIBRARY)
    return()
  endif()
  set(owned ${JAVA_JVM_LIBRARY})
  set(path "")
  string(REPLACE "/" ";" parts "${JAVA_JVM_LIBRARY}")
  foreach(part IN LISTS parts)
    if(part STREQUAL "")
      continue()
    endif()
    string(APPEND path /${part})
    if(IS_SYMLINK ${path} AND NOT path MATCHES "^/(bin|lib|lib32|lib64|libx32|sbin)$")
      set(owned ${path})
      break()
    endif()
  endforeach()
  execute_process(COMMAND ${dpkg_query} --search ${owned} OUTPUT_VARIABLE found RESULT_VARIABLE status
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND found MATCHES "^([a-z0-9.+-]+)(:[a-z0-9]+)?: ")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endif()
endfunction()
holdfasts_jvm_package(HOLDFASTS_JVM_PACKAGE)

# The packages of the libraries the runner opens on first use (OnDemandLibrary), which dpkg-shlibdeps
# cannot see: the owners of the files the development links lead to (the video decoder's FFmpeg
# libraries, SDL2 for the window, SDL2_mixer for sound, libcurl for HTTP, EGL and OpenGL ES for drawing,
# FreeType and HarfBuzz for text, ICU for line breaking, OpenSSL's libcrypto for digests and signatures).
# A name that cannot be looked up is left to the package's user.
function(holdfasts_on_demand_packages out)
  set(packages "")
  find_program(dpkg_query dpkg-query)
  foreach(name IN ITEMS avformat avcodec avutil swscale SDL2 SDL2_mixer curl EGL GLESv2 freetype harfbuzz icuuc crypto)
    find_library(HOLDFASTS_ON_DEMAND_${name} ${name})
    if(NOT dpkg_query OR NOT HOLDFASTS_ON_DEMAND_${name})
      continue()
    endif()
    get_filename_component(file ${HOLDFASTS_ON_DEMAND_${name}} REALPATH)
    execute_process(COMMAND ${dpkg_query} --search ${file} OUTPUT_VARIABLE found RESULT_VARIABLE status
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND found MATCHES "^([a-z0-9.+-]+)(:[a-z0-9]+)?: ")
      string(APPEND packages ", ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
holdfasts_on_demand_packages(HOLDFASTS_ON_DEMAND_PACKAGES)

set(HOLDFASTS_PACKAGE_MAINTAINER "Holdfasts maintainers <holdfasts@example.invalid>" CACHE STRING
    "The Maintainer field of the Debian package: a name and an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME holdfasts)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Holdfasts")
set(CPACK_PACKAGE_CONTACT ${HOLDFASTS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host of a Lua-scripted mobile game, with its content tool and update server")
set(CPACK_PACKAGE_DESCRIPTION
    "The holdfasts runner starts the game as a phone would: it keeps the game's asset bundles and Lua
scripts up to date against an update server and a CDN, loads them and runs the scripts.
holdfasts-content builds the content into bundles and publishes releases to a CDN tree;
holdfasts-server answers the version endpoint and can serve the CDN tree.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HOLDFASTS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, as dpkg-shlibdeps finds them; and what the runner opens at
# run time: the Java VM (the bridge), the video decoder, the window, sound, HTTP, drawing, text and line
# breaking libraries, and Mesa's EGL and drivers (a run that draws does so off-screen when headless). The CJK font travels inside the built-in resources.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${HOLDFASTS_JVM_PACKAGE}${HOLDFASTS_ON_DEMAND_PACKAGES}, libegl-mesa0, libgl1-mesa-dri")
# Only the binary package: a source package would sweep up build/ inside the source tree.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
