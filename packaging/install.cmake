# What `make install` puts under PREFIX and `make package` into the .deb:
#   bin/                                  the commands (TAVIK_COMMANDS, apps/)
#   share/man/man1, man5/                 man/*.1 and man/*.5, compressed
#   share/bash-completion/completions/    one script per command
#   share/tavik/home/                     the defaults a new home directory is made from
#   share/tavik/examples/                 the example projects
#   share/tavik/templates/                the templates new projects start from
#   share/tavik/help/                     the help pages (examples/help/)
#   share/doc/tavik/                      README, the guide, copyright, changelog
# The installed tavik finds share/tavik/home from its own executable
# (../share/tavik/home beside bin/), so any PREFIX and an unpacked package work.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(TAVIK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tavik)
set(TAVIK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS ${TAVIK_COMMANDS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages: every man/*.1 and man/*.5, compressed as Debian wants them.
find_program(TAVIK_GZIP gzip REQUIRED)
file(GLOB man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1 ${CMAKE_SOURCE_DIR}/man/*.5)
set(man_outputs)
foreach(src ${man_sources})
  get_filename_component(page ${src} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TAVIK_GZIP} -9n -c ${src} > ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND man_outputs ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${TAVIK_GZIP} -9n -c ${TAVIK_PACKAGING_DIR}/changelog > ${changelog_gz}
  DEPENDS ${TAVIK_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(tavik_install_files ALL DEPENDS ${man_outputs} ${changelog_gz})

# Bash completion, one script per installed command.
foreach(cmd ${TAVIK_COMMANDS})
  install(FILES ${CMAKE_SOURCE_DIR}/completion/${cmd}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()

install(FILES ${TAVIK_PACKAGING_DIR}/home/waku.mem ${TAVIK_PACKAGING_DIR}/home/work.mem
              ${TAVIK_PACKAGING_DIR}/home/sorvak.ini
        DESTINATION ${TAVIK_DATA_DIR}/home)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/data/ DESTINATION ${TAVIK_DATA_DIR}/examples
        FILES_MATCHING PATTERN "*.td" PATTERN "*.JG?" PATTERN "*.JK" PATTERN "README.md")

# The templates of new projects; the build tree gets a copy in
# examples/templates/ beside bin/, where the program run from there looks.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/templates/ DESTINATION ${TAVIK_DATA_DIR}/templates
        FILES_MATCHING PATTERN "*.td" PATTERN "*.JG?" PATTERN "*.JK")
file(GLOB template_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/templates/*)
set(template_copies)
foreach(src ${template_sources})
  get_filename_component(f ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/examples/templates/${f})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src} VERBATIM)
  list(APPEND template_copies ${out})
endforeach()
add_custom_target(tavik_templates ALL DEPENDS ${template_copies})

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${TAVIK_PACKAGING_DIR}/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md")

# The Debian package (`make package`): build/tavik_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tavik maintainers <tavik-maintainers@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drafting tool for longitudinal profiles of sewer and road lines")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"tavik keeps the data of one longitudinal profile of a sewer or road line in
Shift-JIS text files, edits it in full-screen text screens (a terminal of
80 x 24 or more) and draws the profile as HP-GL: to a pen plotter on a serial
port, to a file, or to a screen preview written as PNG. A new project starts
from a template (a sewer line or a road). The companions convert HP-GL plots:
sorvak to JW_CAD's JWC format, tavkdxf to DXF and hpglp to PDF, SVG, PNG or a
CUPS printer; tavcsv moves the project's tables to and from CSV for
spreadsheets, and tavxml its profile to and from LandXML 1.2.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The help pages: installed, and copied into the build tree's own
# share/tavik/help, where tavik finds them the same way (../share beside bin/).
file(GLOB help_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/help/*.txt)
install(FILES ${help_pages} DESTINATION ${TAVIK_DATA_DIR}/help)
set(help_outputs)
foreach(page ${help_pages})
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/share/tavik/help/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${out}
    DEPENDS ${page} VERBATIM)
  list(APPEND help_outputs ${out})
endforeach()
add_custom_target(tavik_help_pages ALL DEPENDS ${help_outputs})
