# The symbols of app/ui/symbols.map, compiled into the program as a Qt resource from the
# lucide-static npm package (pinned in package-lock.json): only the icons the map names, each
# under its symbol name (":/symbols/<name>.svg"), with the map itself beside them.

set(CORVASK_SYMBOL_MAP ${CMAKE_SOURCE_DIR}/app/ui/symbols.map)
set(CORVASK_LUCIDE_ICONS ${CMAKE_SOURCE_DIR}/node_modules/lucide-static/icons)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVASK_SYMBOL_MAP})

file(STRINGS ${CORVASK_SYMBOL_MAP} corvask_symbol_lines REGEX "^[^#]")
set(corvask_symbols_qrc "<RCC>\n  <qresource prefix=\"/symbols\">\n")
string(APPEND corvask_symbols_qrc "    <file alias=\"symbols.map\">${CORVASK_SYMBOL_MAP}</file>\n")
foreach(line IN LISTS corvask_symbol_lines)
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 2)
    continue()
  endif()
  list(GET fields 0 symbol)
  list(GET fields 1 icon)
  set(svg ${CORVASK_LUCIDE_ICONS}/${icon}.svg)
  if(NOT EXISTS ${svg})
    message(FATAL_ERROR "lucide-static has no icon ${icon} (for the symbol ${symbol}): run scripts/install-deps (npm ci --ignore-scripts).")
  endif()
  string(APPEND corvask_symbols_qrc "    <file alias=\"${symbol}.svg\">${svg}</file>\n")
endforeach()
string(APPEND corvask_symbols_qrc "  </qresource>\n</RCC>\n")

set(CORVASK_SYMBOLS_QRC ${CMAKE_BINARY_DIR}/generated/symbols.qrc)
file(CONFIGURE OUTPUT ${CORVASK_SYMBOLS_QRC} CONTENT "${corvask_symbols_qrc}")
