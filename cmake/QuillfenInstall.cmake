# What `cmake --install` puts under the prefix, by freedesktop conventions:
#   bin/quillfen                                   (app/CMakeLists.txt)
#   share/quillfen/Languages/*.lng                 the language files
#   share/applications/<id>.desktop                the menu entry
#   share/icons/hicolor/scalable/apps/<id>.svg     the application icon
#   share/metainfo/<id>.metainfo.xml               the AppStream component
#   share/doc/quillfen/                            licences of what we ship
# The installed program finds its data folder as <bin>/../share/quillfen
# (GetResourcesPath); pictures and the display font are compiled in.
set(QF_APP_ID org.quillfen.Quillfen)

# The release date for the AppStream release entry: resources/RTS holds the
# day number counted from 30 December 1899.
function(qf_release_date out_var)
  file(READ ${QF_SOURCE_DIR}/resources/RTS serial)
  string(STRIP "${serial}" serial)
  if(NOT serial MATCHES "^[0-9]+$")
    message(FATAL_ERROR "resources/RTS holds no day number: '${serial}'")
  endif()
  # Days since 1970-01-01, then the civil date (H. Hinnant's algorithm).
  math(EXPR z "${serial} - 25569 + 719468")
  math(EXPR era "${z} / 146097")
  math(EXPR doe "${z} - ${era} * 146097")
  math(EXPR yoe "(${doe} - ${doe} / 1460 + ${doe} / 36524 - ${doe} / 146096) / 365")
  math(EXPR doy "${doe} - (365 * ${yoe} + ${yoe} / 4 - ${yoe} / 100)")
  math(EXPR mp "(5 * ${doy} + 2) / 153")
  math(EXPR d "${doy} - (153 * ${mp} + 2) / 5 + 1")
  if(mp LESS 10)
    math(EXPR m "${mp} + 3")
  else()
    math(EXPR m "${mp} - 9")
  endif()
  math(EXPR y "${yoe} + ${era} * 400")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} + 1")
  endif()
  if(m LESS 10)
    set(m "0${m}")
  endif()
  if(d LESS 10)
    set(d "0${d}")
  endif()
  set(${out_var} "${y}-${m}-${d}" PARENT_SCOPE)
endfunction()

qf_release_date(QF_RELEASE_DATE)
set(QF_RELEASE_VERSION ${PROJECT_VERSION})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QF_SOURCE_DIR}/resources/RTS)
configure_file(${QF_SOURCE_DIR}/resources/desktop/${QF_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/desktop/${QF_APP_ID}.metainfo.xml @ONLY)

install(DIRECTORY ${QF_SOURCE_DIR}/languages/ DESTINATION share/quillfen/Languages
  FILES_MATCHING PATTERN "*.lng")
install(FILES ${QF_SOURCE_DIR}/resources/desktop/${QF_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${QF_SOURCE_DIR}/resources/pictures/quillfen.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${QF_APP_ID}.svg)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${QF_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES
  ${QF_SOURCE_DIR}/resources/pictures/COPYING.adwaita-icon-theme
  ${QF_SOURCE_DIR}/resources/fonts/COPYING.fonts-bebas-neue
  DESTINATION share/doc/quillfen)
